// Scroll views: normalized positions against hand-computed content offsets, dragging with
// clamped and elastic bounds, inertia that stops on the manual clock, the wheel, scroll bars
// kept in step, and a drag that starts on a button inside.
#include "platform/uikit/scroll_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/uikit/button.h"
#include "tests/platform/uikit/controls_fixture.h"

namespace keel::testing {
namespace {

using engine::RectTransform;
using engine::Vec2;
using uikit::ScrollBar;
using uikit::ScrollView;
using Movement = ScrollView::MovementType;

// A 200x200 view at (100, 100) scrolling a 600-unit-high list pinned to its top edge.
class ScrollViewTest : public ControlsTest {
protected:
    ScrollViewTest() {
        view = VerticalScrollView("view", root, {100, 100, 200, 200}, 600);
        view->inertia = false;
        content = view->content.Get();
        view->onValueChanged.AddListener([this](Vec2 p) { positions.push_back(p); });
        Frame();
    }
    float Y() const { return content->anchoredPosition().y; }

    ScrollView* view;
    RectTransform* content;
    std::vector<Vec2> positions;
};

TEST_F(ScrollViewTest, NormalizedPositionsMatchTheContentOffsets) {
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1);  // top edges together
    EXPECT_FLOAT_EQ(view->horizontalNormalizedPosition(), 0);  // nothing hidden across
    view->setVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(Y(), 400);  // 600 - 200 hidden, all above the view now
    view->setVerticalNormalizedPosition(0.25f);
    EXPECT_FLOAT_EQ(Y(), 300);
    view->setNormalizedPosition({1, 0.5f});
    EXPECT_FLOAT_EQ(Y(), 200);
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, 0);  // horizontal is off
    Frame();
    ASSERT_EQ(positions.size(), 1u);  // reported once, in the frame it moved
    EXPECT_FLOAT_EQ(positions[0].y, 0.5f);
}

TEST_F(ScrollViewTest, DraggingMovesTheContentWithThePointerWithinClampedBounds) {
    Drag({200, 150}, {200, 250}, 5);
    EXPECT_FLOAT_EQ(Y(), 100);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0.75f);
    Drag({200, 250}, {200, 50}, 5);  // would pass the top
    EXPECT_FLOAT_EQ(Y(), 0);
    Drag({200, 110}, {200, 290}, 3);
    Drag({200, 110}, {200, 290}, 3);
    Drag({200, 110}, {200, 290}, 3);
    EXPECT_FLOAT_EQ(Y(), 400);  // would pass the bottom
    EXPECT_FALSE(positions.empty());
}

TEST_F(ScrollViewTest, ElasticContentStretchesPastTheEdgeAndSpringsBack) {
    view->movementType = Movement::Elastic;
    Drag({200, 250}, {200, 150}, 5, false);
    // 100 past the top moves it 200 * (1 - 1 / (100 * 0.55 / 200 + 1)) units.
    EXPECT_NEAR(Y(), -200 * (1 - 1 / 1.275f), 1e-3);
    Release({200, 150});
    Frames(50);  // one second: ten times the elasticity
    EXPECT_NEAR(Y(), 0, 1e-4);
    EXPECT_EQ(view->velocity(), (Vec2{}));
    const size_t reported = positions.size();
    Frames(5);
    EXPECT_EQ(positions.size(), reported);  // settled: no more reports
}

TEST_F(ScrollViewTest, InertiaCarriesTheContentOnAndStops) {
    content->setSizeDelta({0, 4000});
    view->inertia = true;
    Drag({200, 120}, {200, 220}, 5);  // 20 units a frame of 0.02 s
    const float released = Y();
    EXPECT_GT(view->velocity().y, 0);
    Frame();
    EXPECT_GT(Y(), released);
    Frames(300);  // six seconds: 0.135^6 of the speed is below one unit a second
    EXPECT_EQ(view->velocity(), (Vec2{}));
    const float stopped = Y();
    Frames(3);
    EXPECT_FLOAT_EQ(Y(), stopped);

    view->setVelocity({0, 500});
    Frame();
    Press({200, 150});  // a touch stops the coasting
    EXPECT_EQ(view->velocity(), (Vec2{}));
    Release({200, 150});

    view->setVerticalNormalizedPosition(0.01f);  // 38 units above the bottom edge
    view->setVelocity({0, 5000});  // about 96 units in the next frame
    Frame();
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0);
    EXPECT_EQ(view->velocity(), (Vec2{}));  // stopped at the edge, not pushing on
}

TEST_F(ScrollViewTest, TheWheelScrollsBySensitivity) {
    view->scrollSensitivity = 50;
    Move({200, 200});
    Input::InjectScroll({0, -1});  // wheel down: further down the list
    Frame();
    EXPECT_FLOAT_EQ(Y(), 50);
    Input::InjectScroll({0, 3});
    Frame();
    EXPECT_FLOAT_EQ(Y(), 0);  // clamped at the top
}

TEST_F(ScrollViewTest, TheScrollBarFollowsTheContentAndMovesIt) {
    auto* bar = Control<ScrollBar>("bar", root, {300, 100, 20, 200});
    bar->direction = uikit::AxisDirection::BottomToTop;
    bar->handleRect = Rt(Box("Handle", bar->gameObject(), {0, 0, 20, 0}));
    view->verticalScrollbar = bar;
    Frame();
    EXPECT_FLOAT_EQ(bar->size(), 200.0f / 600);
    EXPECT_FLOAT_EQ(bar->value(), 1);
    view->setVerticalNormalizedPosition(0.25f);
    Frame();
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);
    bar->setValue(0.5f);
    EXPECT_FLOAT_EQ(Y(), 200);
}

TEST_F(ScrollViewTest, ADragStartingOnAButtonInsideScrollsAndDoesNotClick) {
    auto* button = Control<uikit::Button>("item", content->gameObject(), {0, 500, 200, 100});
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Frame();
    Tap({200, 250});
    EXPECT_EQ(clicks, 1);
    Drag({200, 250}, {200, 290}, 4);
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(Y(), 40);
}

}  // namespace
}  // namespace keel::testing
