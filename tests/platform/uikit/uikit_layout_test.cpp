// UI components from layouts: placed and configured through the reflection tables, refused with
// a message when a value is wrong, and copied with Instantiate.
#include <gtest/gtest.h>

#include "platform/engine/instantiate.h"
#include "platform/engine/scene_layout.h"
#include "platform/uikit/mask.h"
#include "platform/uikit/outline.h"
#include "tests/platform/uikit/uikit_fixture.h"

namespace keel::testing {
namespace {

// Parses JSON with SceneLayout, builds the result under the fixture's canvas root and reads the
// live components back. The first test follows one layout all the way from text to objects to an
// instantiated copy. The second stops at Parse, which has to fail by itself and put a usable
// message in the error string.
class UikitLayout : public UiTest {};

// "type" has two meanings here: beside "fields" it picks the component, inside an Image's fields
// it is the image's own fill type. Enum values are written by name.
constexpr const char* WINDOW = R"({
  "name": "Window", "rect": {"sizeDelta": [400, 300]},
  "components": [{"type": "CanvasGroup", "fields": {"alpha": 0.5, "blocksRaycasts": false}}],
  "children": [{
    "name": "Bar", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "sizeDelta": [0, 20]},
    "components": [
      {"type": "Image", "fields": {"color": [1, 0, 0, 1], "type": "Filled",
                                   "fillMethod": "Horizontal", "fillAmount": 0.25,
                                   "raycastTarget": false}},
      {"type": "Outline", "fields": {"effectDistance": [2, -2]}},
      {"type": "Mask", "fields": {"showMaskGraphic": false}},
      {"type": "RectClip"}
    ]
  }]
})";

TEST_F(UikitLayout, LayoutsPlaceAndConfigureUiComponents) {
    std::string error;
    auto layout = SceneLayout::Parse(WINDOW, &error);
    ASSERT_TRUE(layout) << error;
    GameObject* window = layout->Build(root->transform(), false);
    auto* group = window->GetComponent<CanvasGroup>();
    ASSERT_TRUE(group);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
    EXPECT_FALSE(group->blocksRaycasts);
    // Find goes by name, so "Bar" has to match the child's name in WINDOW.
    GameObject* bar = window->transform()->Find("Bar")->gameObject();
    auto* img = bar->GetComponent<Image>();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->type(), ImageType::Filled);
    EXPECT_FLOAT_EQ(img->fillAmount(), 0.25f);
    EXPECT_FALSE(img->raycastTarget);
    EXPECT_EQ(img->color(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(bar->GetComponent<Outline>()->effectDistance(), (Vec2{2, -2}));
    EXPECT_FALSE(bar->GetComponent<Mask>()->showMaskGraphic);
    // Five quads of 4 vertices make 20: filling a quarter horizontally still leaves one quad, and
    // the outline accounts for the other four.
    EXPECT_EQ(img->mesh().vertices.size(), 4u * 5);  // a cut quad and its outline

    // Values are read from the copy's own Image, so a field that Instantiate dropped would show up
    // here as a default.
    GameObject* copy = Instantiate(*window);
    Image* copied = copy->transform()->Find("Bar")->gameObject()->GetComponent<Image>();
    EXPECT_FLOAT_EQ(copied->fillAmount(), 0.25f);
    EXPECT_EQ(copied->fillMethod(), FillMethod::Horizontal);
}

TEST_F(UikitLayout, WrongValuesAreRefusedWithTheirPlace) {
    std::string error;
    EXPECT_FALSE(SceneLayout::Parse(
        R"({"name": "W", "components": [{"type": "Image", "fields": {"type": "Round"}}]})", &error));
    EXPECT_NE(error.find("unknown name 'Round'"), std::string::npos) << error;
    // The error string is used again, so the check looks for the field's name, which the first
    // layout doesn't contain.
    EXPECT_FALSE(SceneLayout::Parse(
        R"({"name": "W", "components": [{"type": "Canvas", "fields": {"sortingOrder": "top"}}]})",
        &error));
    EXPECT_NE(error.find("sortingOrder"), std::string::npos) << error;
}

}  // namespace
}  // namespace keel::testing
