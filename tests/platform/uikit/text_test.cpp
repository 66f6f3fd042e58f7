// Text: line layout in its rect (wrapping, alignment, spacing, truncation), preferred sizes,
// glyph quads, and its part in layouts. Sizes use the Debian fonts at 32 px, where one font
// unit of their 2048-unit em is 1/64 px.
#include "platform/uikit/text.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/instantiate.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_layout.h"
#include "platform/uikit/layout.h"
#include "platform/uikit/uikit_components.h"

namespace keel::uikit {
namespace {

using engine::GameObject;
using engine::RectTransform;

// Checks text layout against sizes worked out from font units, first on single texts and then
// inside lists, fitters and layout files. A text lays itself out again when its lines, glyphs,
// mesh or preferred sizes are read after a change, so most tests set a property and read the
// result at once. The rects of lists and fitted texts change only when dirty layouts are rebuilt,
// either directly or by an engine tick.
constexpr int SIZE = 32;
constexpr float UNIT = SIZE / 2048.0f;
// This comes to 2384 / 64 = 37.25 px.
constexpr float LINE = 2384 * UNIT;  // DejaVu Sans line height
// The baseline lies 1901 / 64, or about 29.7 px, below the top of its line.
constexpr float ASCENT = 1901 * UNIT;

RectTransform* RectOf(GameObject* go) {
    return static_cast<RectTransform*>(go->transform());
}

class TextTest : public ::testing::Test {
protected:
    // Dirty layouts are tracked through static calls rather than per engine, so any left from
    // before are flushed here. The test that counts rebuilds then sees only its own.
    TextTest() { LayoutRebuilder::RebuildDirtyLayouts(); }

    // A text in a 200 x 100 rect centred on its pivot: the rect spans x -100..100, y -50..50.
    Text* MakeText(const std::string& s, engine::Vec2 size = {200, 100}) {
        GameObject* go = GameObject::Create("Label", GameObject::TransformKind::Rect);
        RectOf(go)->setSizeDelta(size);
        auto* t = go->AddComponent<Text>();
        t->setFontSize(SIZE);
        t->setText(s);
        return t;
    }
    std::vector<std::string> LineTexts(Text* t) {
        std::vector<std::string> out;
        for (const TextLineLayout& l : t->lines()) out.push_back(l.text);
        return out;
    }
    // The width is that of one unwrapped line in the default font's regular style, so it does not
    // serve for bold text.
    float Width(const char* s) { return Font::Default()->MeasureLine(s, SIZE); }

    engine::Engine m_engine;
};

TEST_F(TextTest, PlacesTheLineBlockByItsAlignment) {
    Text* t = MakeText("Hi");
    const float w = Width("Hi");
    struct Case {
        TextAnchor anchor;
        float x, top;
    };
    // For the middle rows, the free height is 100 - 37.25 = 62.75 and half of it goes above the
    // line, putting its top at 18.625. For the lower rows the block rests on the bottom edge, with
    // its top at -50 + 37.25 = -12.75.
    const Case cases[] = {
        {TextAnchor::UpperLeft, -100, 50},
        {TextAnchor::UpperCenter, -w / 2, 50},
        {TextAnchor::MiddleCenter, -w / 2, 50 - (100 - LINE) / 2},
        {TextAnchor::MiddleRight, 100 - w, 50 - (100 - LINE) / 2},
        {TextAnchor::LowerLeft, -100, -50 + LINE},
        {TextAnchor::LowerRight, 100 - w, -50 + LINE},
    };
    for (const Case& c : cases) {
        t->setAlignment(c.anchor);
        ASSERT_EQ(t->lines().size(), 1u);
        const TextLineLayout& l = t->lines()[0];
        EXPECT_FLOAT_EQ(l.baseline.x, c.x) << static_cast<int>(c.anchor);
        EXPECT_FLOAT_EQ(l.top, c.top) << static_cast<int>(c.anchor);
        EXPECT_FLOAT_EQ(l.baseline.y, c.top - ASCENT) << static_cast<int>(c.anchor);
        EXPECT_FLOAT_EQ(l.width, w);
    }
}

TEST_F(TextTest, WrapsToTheRectAndReportsPreferredSizes) {
    // The extra pixel lets two words fit without depending on float rounding, while the third
    // still has to wrap.
    Text* t = MakeText("Hi Hi Hi", {Width("Hi Hi") + 1, 300});
    EXPECT_EQ(LineTexts(t), (std::vector<std::string>{"Hi Hi", "Hi"}));
    EXPECT_FLOAT_EQ(t->preferredWidth(), Width("Hi Hi Hi"));  // unwrapped
    EXPECT_FLOAT_EQ(t->preferredHeight(), 2 * LINE);          // wrapped at the rect width

    t->setLineSpacing(1.5f);
    // The spacing factor applies to the step between lines, not to the first line: 37.25 + 55.875
    // = 93.125.
    EXPECT_FLOAT_EQ(t->preferredHeight(), LINE + 1.5f * LINE);
    EXPECT_FLOAT_EQ(t->lines()[0].top - t->lines()[1].top, 1.5f * LINE);

    t->setHorizontalOverflow(HorizontalWrapMode::Overflow);
    EXPECT_EQ(LineTexts(t), (std::vector<std::string>{"Hi Hi Hi"}));
    // With one line left there is no step between lines, so the 1.5 spacing no longer counts.
    EXPECT_FLOAT_EQ(t->preferredHeight(), LINE);

    // Chinese text wraps between characters and measures with the CJK face.
    Text* cjk = MakeText("开始游戏", {2048 * UNIT * 3, 300});
    // Each character is a full em, 32 px, so the 96 px rect holds exactly three and the fourth
    // wraps without needing a space.
    EXPECT_EQ(LineTexts(cjk), (std::vector<std::string>{"开始游", "戏"}));
    EXPECT_FLOAT_EQ(cjk->preferredWidth(), 4 * 2048 * UNIT);
}

TEST_F(TextTest, TruncatesWholeLinesThatDoNotFit) {
    // Two lines take 74.5 px of the 75.5 available; a third would need 111.75.
    Text* t = MakeText("a\nb\nc", {200, 2 * LINE + 1});
    EXPECT_EQ(LineTexts(t), (std::vector<std::string>{"a", "b"}));
    EXPECT_FLOAT_EQ(t->preferredHeight(), 3 * LINE);  // the preferred size counts every line
    t->setVerticalOverflow(VerticalWrapMode::Overflow);
    EXPECT_EQ(LineTexts(t), (std::vector<std::string>{"a", "b", "c"}));

    // The rule covers the first line too: at 36.25 px the rect is one pixel too low, so nothing is
    // laid out or drawn.
    Text* tooLow = MakeText("a", {200, LINE - 1});
    EXPECT_TRUE(tooLow->lines().empty());
    EXPECT_EQ(tooLow->mesh().quadCount(), 0);
}

TEST_F(TextTest, DrawsOneQuadPerInkedGlyph) {
    Text* t = MakeText("H i");
    t->setColor({1, 0, 0, 1});
    const VertexMesh& mesh = t->mesh();
    ASSERT_EQ(mesh.quadCount(), 2);  // the space has no ink
    const GlyphLayout& h = t->glyphs()[0];
    // 'H' in DejaVu Sans: bearing x 201, top 1493, 1138 x 1493 units, on the first baseline.
    const float baseline = 50 - ASCENT;
    EXPECT_FLOAT_EQ(h.box.x, -100 + 201 * UNIT);
    // The box's y is its bottom edge. The height of 'H' equals its top bearing, so the box stands
    // exactly on the baseline.
    EXPECT_FLOAT_EQ(h.box.y, baseline);
    EXPECT_FLOAT_EQ(h.box.width, 1138 * UNIT);
    EXPECT_FLOAT_EQ(h.box.height, 1493 * UNIT);
    // The sum is the advance of 'H', the advance of the space and the left bearing of 'i'. The
    // space moves the pen but has no glyph entry, which is why 'i' has index 1.
    EXPECT_FLOAT_EQ(t->glyphs()[1].box.x, -100 + (1540 + 651 + 193) * UNIT);  // 'i' after "H "
    for (const UiVertex& v : mesh.vertices) EXPECT_EQ(v.color, (engine::Color{1, 0, 0, 1}));

    t->setText("H");
    EXPECT_EQ(t->mesh().quadCount(), 1);  // a new text fills the mesh again
}

TEST_F(TextTest, FeedsItsPreferredSizeToLayouts) {
    GameObject* content = GameObject::Create("Content", GameObject::TransformKind::Rect);
    RectOf(content)->setPivot({0, 1});
    RectOf(content)->setSizeDelta({Width("Hi Hi") + 1, 10});
    auto* list = content->AddComponent<VerticalLayoutGroup>();
    list->setChildForceExpandHeight(false);
    content->AddComponent<ContentSizeFitter>()->setVerticalFit(FitMode::PreferredSize);
    // Both texts start at zero size and get theirs from the list. Width has to be settled before
    // height, because the number of lines depends on it.
    Text* a = MakeText("Hi Hi Hi", {0, 0});  // wraps to two lines at the list's width
    Text* b = MakeText("Hi", {0, 0});
    a->transform()->SetParent(content->transform(), false);
    b->transform()->SetParent(content->transform(), false);
    LayoutRebuilder::RebuildDirtyLayouts();
    EXPECT_FLOAT_EQ(a->rectTransform()->rect().height, 2 * LINE);
    EXPECT_FLOAT_EQ(b->rectTransform()->rect().height, LINE);
    // Two lines and one line, with no padding or spacing set, make 111.75 px.
    EXPECT_FLOAT_EQ(RectOf(content)->rect().height, 3 * LINE);

    // A new text marks its layout; the next step grows the list.
    b->setText("Hi\nHi");
    EXPECT_TRUE(LayoutRebuilder::HasDirtyLayouts());
    // The change in the child is handled as one rebuild of the list that contains it.
    EXPECT_EQ(LayoutRebuilder::RebuildDirtyLayouts(), 1);
    EXPECT_FLOAT_EQ(RectOf(content)->rect().height, 4 * LINE);

    // A fitter on the text itself: one line as wide as the text.
    Text* label = MakeText("Hi Hi", {10, 10});
    auto* fit = label->gameObject()->AddComponent<ContentSizeFitter>();
    fit->setHorizontalFit(FitMode::PreferredSize);
    fit->setVerticalFit(FitMode::PreferredSize);
    LayoutRebuilder::RebuildDirtyLayouts();
    EXPECT_FLOAT_EQ(label->rectTransform()->rect().width, Width("Hi Hi"));
    EXPECT_FLOAT_EQ(label->rectTransform()->rect().height, LINE);
}

TEST_F(TextTest, StyleAndSizeChangeTheMeasure) {
    Text* t = MakeText("AV");
    // Kerning pulls the pair together by 131 units: 2671 / 64 is about 41.7 px. Bold has its own
    // advances and kerning, so its width is not a scaled copy of the regular one.
    EXPECT_FLOAT_EQ(t->preferredWidth(), (1401 + 1401 - 131) * UNIT);
    t->setFontStyle(FontStyle::Bold);
    EXPECT_FLOAT_EQ(t->preferredWidth(), (1585 + 1585 - 139) * UNIT);
    t->setFontSize(64);
    EXPECT_FLOAT_EQ(t->preferredWidth(), 2 * (1585 + 1585 - 139) * UNIT);
    t->setFontSize(0);
    // Sizes below 1 are raised to 1.
    EXPECT_EQ(t->fontSize(), 1);
    t->setText("");
    EXPECT_EQ(t->preferredWidth(), 0);
    // An empty text has no lines, so it asks for no height, not even that of one line.
    EXPECT_EQ(t->preferredHeight(), 0);
}

TEST_F(TextTest, LayoutFilesPlaceAndConfigureTextsAndLists) {
    // Registration comes first so that the layout file's component types and field names can be
    // resolved.
    RegisterUikitComponents();
    std::string error;
    auto layout = engine::SceneLayout::Parse(R"({
        "name": "List",
        "rect": {"pivot": [0, 1], "sizeDelta": [300, 10]},
        "components": [
            {"type": "VerticalLayoutGroup", "fields": {"paddingTop": 4, "spacing": 6,
             "childAlignment": "UpperCenter", "childForceExpandHeight": false}},
            {"type": "ContentSizeFitter", "fields": {"verticalFit": "PreferredSize"}}
        ],
        "children": [
            {"name": "Title", "rect": {},
             "components": [{"type": "Text", "fields": {"text": "排行榜", "fontSize": 32,
              "fontStyle": "Bold", "alignment": "MiddleCenter", "lineSpacing": 1.5,
              "horizontalOverflow": "Overflow", "verticalOverflow": "Overflow"}}]}
        ]
    })",
                                             &error);
    ASSERT_TRUE(layout) << error;
    GameObject* list = layout->Build();
    auto* title = list->transform()->GetChild(0)->gameObject()->GetComponent<Text>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "排行榜");
    EXPECT_EQ(title->fontStyle(), FontStyle::Bold);
    EXPECT_EQ(title->alignment(), TextAnchor::MiddleCenter);
    EXPECT_EQ(title->horizontalOverflow(), HorizontalWrapMode::Overflow);
    auto* group = list->GetComponent<VerticalLayoutGroup>();
    EXPECT_EQ(group->childAlignment(), TextAnchor::UpperCenter);
    EXPECT_FLOAT_EQ(group->spacing(), 6);

    m_engine.Tick();  // laid out in the frame step
    // The top padding plus one line gives 41.25 px. Neither the list spacing of 6 nor the line
    // spacing of 1.5 shows yet, with one child of one line.
    EXPECT_FLOAT_EQ(RectOf(list)->rect().height, 4 + LINE);

    // A copy carries every setting and lays itself out as well.
    GameObject* copy = engine::Instantiate(*list);
    auto* copiedTitle = copy->transform()->GetChild(0)->gameObject()->GetComponent<Text>();
    EXPECT_EQ(copiedTitle->text(), "排行榜");
    EXPECT_FLOAT_EQ(copiedTitle->lineSpacing(), 1.5f);
    copiedTitle->setText("排行榜\n第一");
    m_engine.Tick();
    // The second line adds 1.5 * 37.25 = 55.875, which shows that the copied line spacing is in
    // use. The original list keeps its height because the copy has its own text and layout.
    EXPECT_FLOAT_EQ(RectOf(copy)->rect().height, 4 + LINE + 1.5f * LINE);
    EXPECT_FLOAT_EQ(RectOf(list)->rect().height, 4 + LINE);
    // An unknown enum name makes the whole parse fail with a null result, and the error names the
    // field at fault.
    EXPECT_EQ(engine::SceneLayout::Parse(R"({"name": "X", "components": [{"type": "Text",
        "fields": {"alignment": "Centre"}}]})",
                                         &error),
              nullptr);
    EXPECT_NE(error.find("alignment"), std::string::npos) << error;
}

}  // namespace
}  // namespace keel::uikit
