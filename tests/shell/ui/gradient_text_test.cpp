// GradientText: the vertical gradient over text and code-set meshes, its midpoint truncation,
// the zero-height choice, and its layout fields.
#include "shell/ui/gradient_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/scene_layout.h"
#include "platform/uikit/mesh_graphic.h"
#include "platform/uikit/text.h"
#include "tests/shell/ui/ui_fixture.h"

namespace keel::testing {
namespace {

using shell::GradientText;
using shell::Rgba8;

// Turns a drawn vertex colour back into bytes, so the tests can compare it exactly with the byte
// colours given to the gradient. Rounding matters: 127 / 255 stored as a float may come back a
// hair under 127, and truncating would then report 126. The tests build a text or a bare mesh, add
// GradientText, and read the colours from the graphic's mesh().
Rgba8 Bytes(engine::Color c) {
    auto b = [](float v) { return static_cast<uint8_t>(std::lround(v * 255)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

class GradientTextTest : public UiTest {
protected:
    // A graphic whose vertices sit at the given heights.
    uikit::MeshGraphic* Heights(std::initializer_list<float> ys) {
        // Only the y values differ, as the gradient is vertical, and no triangles are set because
        // the tests read vertices alone. Vertex order follows the list, so a test can choose where
        // the highest and lowest ones sit.
        auto* g = AddUi("Mesh", {400, 300}, {100, 100})->AddComponent<uikit::MeshGraphic>();
        engine::MeshData m;
        for (float y : ys) m.vertices.push_back({0, y, 0});
        g->SetMesh(m);
        return g;
    }
};

TEST_F(GradientTextTest, TwoLineTextRunsFromBottomColorToTopColor) {
    auto* text = AddUi("Title", {400, 300}, {400, 200})->AddComponent<uikit::Text>();
    text->setText("Keel\nKeel");
    text->setFontSize(40);
    text->setColor({0.2f, 0.2f, 0.2f, 0.5f});  // replaced, not multiplied
    auto* gradient = text->gameObject()->AddComponent<GradientText>();
    gradient->setTopColor({250, 200, 100, 255});
    gradient->setBottomColor({10, 40, 60, 128});

    const uikit::VertexMesh& mesh = text->mesh();
    ASSERT_FALSE(mesh.vertices.empty());
    // Finds the lowest and highest vertices by position, because their place in the mesh depends
    // on the glyph order. Dereferencing the results needs the non-empty check above.
    auto [lo, hi] =
        std::minmax_element(mesh.vertices.begin(), mesh.vertices.end(),
                            [](auto& a, auto& b) { return a.position.y < b.position.y; });
    // Alpha comes from the gradient as well, so the ends must match in all four channels.
    EXPECT_EQ(Bytes(lo->color), (Rgba8{10, 40, 60, 128}));
    EXPECT_EQ(Bytes(hi->color), (Rgba8{250, 200, 100, 255}));
    // The first line's glyphs are redder than the second's: its lowest vertex lies above the
    // second line's top.
    const float mid = (lo->position.y + hi->position.y) / 2;
    // Red runs from 10 at the bottom to 250 at the top and passes (10 + 250) / 2 = 130 at mid
    // height, so a vertex is above the middle exactly when its red exceeds 130.
    for (const auto& v : mesh.vertices)
        EXPECT_EQ(v.position.y > mid, Bytes(v.color).r > 130) << v.position.y;
}

TEST_F(GradientTextTest, HalfWayUpTakesTheTruncatedChannelMidpoint) {
    uikit::MeshGraphic* g = Heights({5, 10, 0});  // the scan starts at the middle vertex
    auto* gradient = g->gameObject()->AddComponent<GradientText>();
    gradient->setTopColor({255, 0, 100, 255});
    gradient->setBottomColor({0, 255, 51, 255});
    const uikit::VertexMesh& mesh = g->mesh();
    ASSERT_EQ(mesh.vertices.size(), 3u);
    // Rounding would give 128, 128 and 76, so these values tell the two apart. Bytes doesn't hide
    // the difference, since the fraction was already cut when the colour was stored.
    EXPECT_EQ(Bytes(mesh.vertices[0].color), (Rgba8{127, 127, 75, 255}));  // 127.5, 127.5, 75.5
    EXPECT_EQ(Bytes(mesh.vertices[1].color), (Rgba8{255, 0, 100, 255}));
    EXPECT_EQ(Bytes(mesh.vertices[2].color), (Rgba8{0, 255, 51, 255}));
}

TEST_F(GradientTextTest, FlatMeshTakesTopColorAndADisabledEffectLeavesTheMesh) {
    // All vertices share one height, so a position between bottom and top would mean dividing by
    // zero; the top colour is expected instead.
    uikit::MeshGraphic* g = Heights({3, 3, 3});
    // Blue differs from the gradient's colour, so the check after disabling can tell whose colour
    // was drawn.
    g->setColor({0, 0, 1, 1});
    auto* gradient = g->gameObject()->AddComponent<GradientText>();
    gradient->setTopColor({9, 8, 7, 6});
    for (const auto& v : g->mesh().vertices) EXPECT_EQ(Bytes(v.color), (Rgba8{9, 8, 7, 6}));

    // Disabling must cause the mesh to be built again; a mesh kept from the loop above would still
    // show the top colour.
    gradient->setEnabled(false);
    for (const auto& v : g->mesh().vertices) EXPECT_EQ(Bytes(v.color), (Rgba8{0, 0, 255, 255}));
}

TEST_F(GradientTextTest, LayoutsGiveTheColoursAsFractions) {
    std::string error;
    auto layout = engine::SceneLayout::Parse(R"({"name": "Title", "rect": {},
        "components": [{"type": "Text", "fields": {"text": "Go"}},
                       {"type": "GradientText", "fields": {"topColor": [1, 0.5, 0, 1]}}]})",
                                             &error);
    // Stops the test on a parse failure, since the layout is dereferenced next, and prints the
    // parser's message.
    ASSERT_TRUE(layout) << error;
    auto* gradient = layout->Build(canvas->transform())->GetComponent<GradientText>();
    ASSERT_NE(gradient, nullptr);
    // The fraction 0.5 becomes 127.5 and is rounded up to 128, unlike the gradient's midpoint,
    // which is cut down.
    EXPECT_EQ(gradient->topColor, (Rgba8{255, 128, 0, 255}));
    // The layout names no bottomColor, so the default, opaque black, must remain.
    EXPECT_EQ(gradient->bottomColor, (Rgba8{0, 0, 0, 255}));
}

}  // namespace
}  // namespace keel::testing
