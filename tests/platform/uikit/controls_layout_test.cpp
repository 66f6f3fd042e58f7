// Controls placed and wired by a layout: references to their graphics, rects, groups and scroll
// bars resolve, the wired window answers the pointer, and a copy is wired to its own parts.
#include <gtest/gtest.h>

#include "platform/engine/instantiate.h"
#include "platform/engine/scene_layout.h"
#include "platform/uikit/scroll_view.h"
#include "platform/uikit/toggle.h"
#include "tests/platform/uikit/controls_fixture.h"

namespace keel::testing {
namespace {

// Nodes, depth first: 0 Window, 1 Group, 2 Sound, 3 Check, 4 List, 5 Content, 6 Bar, 7 Handle.
constexpr const char* WINDOW = R"({
  "name": "Window",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
  "children": [
    {"name": "Group", "rect": {}, "components": [{"type": "ToggleGroup"}]},
    {"name": "Sound",
     "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
              "anchoredPosition": [100, 100, 0], "sizeDelta": [50, 50]},
     "components": [{"type": "Image"},
                    {"type": "Toggle", "fields": {
                        "targetGraphic": {"node": 2, "component": "Image"},
                        "graphic": {"node": 3, "component": "Image"},
                        "group": {"node": 1, "component": "ToggleGroup"},
                        "isOn": false}}],
     "children": [{"name": "Check", "rect": {"sizeDelta": [30, 30]},
                   "components": [{"type": "Image"}]}]},
    {"name": "List",
     "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
              "anchoredPosition": [300, 100, 0], "sizeDelta": [200, 200]},
     "components": [{"type": "Image"},
                    {"type": "ScrollView", "fields": {
                        "content": {"node": 5, "component": "RectTransform"},
                        "horizontal": false, "movementType": "Clamped", "inertia": false,
                        "verticalScrollbar": {"node": 6, "component": "ScrollBar"}}}],
     "children": [{"name": "Content",
                   "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                            "sizeDelta": [0, 600]}}]},
    {"name": "Bar",
     "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
              "anchoredPosition": [500, 100, 0], "sizeDelta": [20, 200]},
     "components": [{"type": "Image"},
                    {"type": "ScrollBar", "fields": {
                        "handleRect": {"node": 7, "component": "RectTransform"},
                        "direction": "BottomToTop"}}],
     "children": [{"name": "Handle", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0]}}]}
  ]
})";

// Builds the WINDOW layout under the fixture's canvas and runs a frame, so the tests see the
// controls after the engine has updated them. The references in the layout are node numbers, so
// adding or moving a node means renumbering the ones that follow it.
class ControlsLayout : public ControlsTest {
protected:
    // Returns null when the layout does not parse, after reporting the parser's message. Callers
    // must assert on the result, because the failed expectation here does not stop them.
    GameObject* Build() {
        std::string error;
        auto layout = SceneLayout::Parse(WINDOW, &error);
        EXPECT_TRUE(layout) << error;
        if (!layout) return nullptr;
        GameObject* window = layout->Build(root->transform());
        Frame();
        return window;
    }
};

TEST_F(ControlsLayout, ALaidOutWindowIsWiredAndAnswersThePointer) {
    GameObject* window = Build();
    ASSERT_TRUE(window);
    auto* toggle = window->transform()->Find("Sound")->gameObject()->GetComponent<Toggle>();
    auto* view = window->transform()->Find("List")->gameObject()->GetComponent<ScrollView>();
    ASSERT_TRUE(toggle && view);
    EXPECT_TRUE(toggle->isOn());  // its group turned its only toggle on
    EXPECT_TRUE(toggle->graphic->enabled());
    // Node 5 in the layout must resolve to the very rect found by path, not to an equal one
    // elsewhere.
    EXPECT_EQ(view->content.Get(), Rt(window->transform()->Find("List/Content")->gameObject()));
    ScrollBar* bar = view->verticalScrollbar.Get();
    ASSERT_TRUE(bar);
    // The handle's share of the bar is the view's height over the content's: 200 of 600, a third.
    EXPECT_FLOAT_EQ(bar->size(), 200.0f / 600);

    // Four steps of 25 pixels upwards. The content can travel 600 - 200 = 400, so an offset of 100
    // from the top leaves the bar at 1 - 100/400 = 0.75. Inertia is off in the layout, so nothing
    // drifts after the release.
    Drag({400, 150}, {400, 250}, 4);
    EXPECT_FLOAT_EQ(view->content->anchoredPosition().y, 100);
    EXPECT_FLOAT_EQ(bar->value(), 0.75f);
    // The handle is a third of 200, about 67 pixels, which leaves 133 to travel; at 0.75 its lower
    // edge is at 100 + 100 = 200. It needs 100 pixels to reach the bottom and the drag covers 130,
    // so the value has to be clamped at 0.
    Drag({510, 250}, {510, 120}, 3);  // the bar's handle (y 200..267) down past the bottom
    EXPECT_FLOAT_EQ(bar->value(), 0);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0);
}

TEST_F(ControlsLayout, ACopyOfTheWindowIsWiredToItsOwnParts) {
    GameObject* window = Build();
    ASSERT_TRUE(window);
    // The original stays alive beside the copy with the same names. A reference that still pointed
    // at the original would therefore be valid, and just the comparisons with the copy's own
    // objects can tell the difference.
    GameObject* copy = Instantiate(*window, root->transform());
    Frame();
    auto* view = copy->transform()->Find("List")->gameObject()->GetComponent<ScrollView>();
    auto* toggle = copy->transform()->Find("Sound")->gameObject()->GetComponent<Toggle>();
    EXPECT_EQ(view->content.Get(), Rt(copy->transform()->Find("List/Content")->gameObject()));
    // The bar is a sibling of List, not a child, so references must be remapped across the whole
    // copied tree and not just below the object that holds them. The toggle's group is the same
    // case.
    EXPECT_EQ(view->verticalScrollbar->gameObject(), copy->transform()->Find("Bar")->gameObject());
    EXPECT_EQ(toggle->group->gameObject(), copy->transform()->Find("Group")->gameObject());
    EXPECT_TRUE(toggle->isOn());
}

}  // namespace
}  // namespace keel::testing
