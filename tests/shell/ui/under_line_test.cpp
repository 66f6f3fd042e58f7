// UnderLine: the underscore row rounded half to even, the stretched line image, the modes that
// do nothing, and the build from a layout that runs it once.
#include "shell/ui/under_line.h"

#include <gtest/gtest.h>

#include "platform/engine/scene_layout.h"
#include "platform/uikit/text.h"
#include "tests/shell/ui/ui_fixture.h"

namespace keel::testing {
namespace {

using shell::UnderLine;

class UnderLineTest : public UiTest {
protected:
    UnderLineTest() {
        GameObject* link = AddUi("Link", {400, 300}, {300, 40});
        link->SetActive(false);  // fields first, then it wakes
        text = link->AddComponent<uikit::Text>();
        text->setFontSize(10);
        row = AddUi("Row", {400, 280}, {300, 20})->AddComponent<uikit::Text>();
        row->setFontSize(20);  // one "_" here is two of the link's
        line = static_cast<engine::RectTransform*>(AddUi("Line", {400, 270}, {50, 3})->transform());
        underline = link->AddComponent<UnderLine>();
        underline->URL_UderLine = row;
        underline->Line_Image = line;
    }
    using GameObject = engine::GameObject;

    uikit::Text* text = nullptr;
    uikit::Text* row = nullptr;
    engine::RectTransform* line = nullptr;
    UnderLine* underline = nullptr;
};

TEST_F(UnderLineTest, RowHoldsTheRoundedCountOfUnderscoresHalvesToEven) {
    struct Case {
        int linkUnderscores;  // at half the row's size
        const char* row;
    };
    const Case cases[] = {
        {5, "__"},    // 2.5 -> 2
        {7, "____"},  // 3.5 -> 4
        {6, "___"},   // 3
        {1, "_"},     // 0.5 -> 0: still one
        {0, "_"},     // no text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linkUnderscores);
        text->setText(std::string(static_cast<size_t>(c.linkUnderscores), '_'));
        row->setText("_");
        ASSERT_EQ(text->preferredWidth() * 2, row->preferredWidth() * c.linkUnderscores);
        underline->SetURLUnderLine(0);
        EXPECT_EQ(row->text(), c.row);
    }
}

TEST_F(UnderLineTest, LineImageTakesTheTextWidthAndKeepsItsHeight) {
    text->setText("Terms of service");
    underline->SetURLUnderLine(1);
    EXPECT_FLOAT_EQ(line->rect().width, text->preferredWidth());
    EXPECT_FLOAT_EQ(line->rect().height, 3);
    EXPECT_EQ(row->text(), "");  // mode 1 leaves the row alone
}

TEST_F(UnderLineTest, OtherModesChangeNothing) {
    text->setText("Terms of service");
    row->setText("keep");
    for (int type : {2, -1}) {
        underline->SetURLUnderLine(type);
        EXPECT_EQ(row->text(), "keep");
        EXPECT_FLOAT_EQ(line->rect().width, 50);
    }
}

TEST_F(UnderLineTest, WakingRunsTheLayoutsType) {
    std::string error;
    auto layout = engine::SceneLayout::Parse(R"({"name": "Link", "rect": {},
        "components": [{"type": "Text", "fields": {"text": "_____", "fontSize": 10}},
                       {"type": "UnderLine",
                        "fields": {"URL_UderLine": {"node": 1, "component": "Text"}, "Type": 0}}],
        "children": [{"name": "Row", "rect": {},
                      "components": [{"type": "Text", "fields": {"fontSize": 20}}]}]})",
                                             &error);
    ASSERT_TRUE(layout) << error;
    GameObject* link = layout->Build(canvas->transform());
    EXPECT_EQ(link->transform()->GetChild(0)->gameObject()->GetComponent<uikit::Text>()->text(),
              "__");
}

}  // namespace
}  // namespace keel::testing
