// Sliders and scroll bars: values from pointer positions on the track, holding the handle,
// whole numbers and steps, directions, and where the fill and handle rects are placed.
#include "platform/uikit/slider.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/uikit/scroll_bar.h"
#include "tests/platform/uikit/controls_fixture.h"

namespace keel::testing {
namespace {

using engine::RectTransform;
using uikit::AxisDirection;
using uikit::ScrollBar;
using uikit::Slider;

// Drives sliders and scroll bars with simulated taps and drags, then compares the value, the
// anchors of the fill and handle, and the change events. Each fixture builds a 200-unit track
// starting at 100 on screen, wires up its parts and runs a frame before input arrives. A pointer
// at p is therefore (p - 100) / 200 along the track. Slider events collect in values, which tests
// clear after setup changes they don't want to count.
class SliderTest : public ControlsTest {
protected:
    // A 200x20 slider at (100, 100) (or 20x200 when vertical) with a fill and a 20-unit handle.
    Slider* MakeSlider(AxisDirection dir) {
        const bool vertical = uikit::AxisOf(dir) == 1;
        const float w = vertical ? 20 : 200, h = vertical ? 200 : 20;
        Slider* s = Control<Slider>("slider", root, {100, 100, w, h});
        s->direction = dir;
        s->maxValue = 10;
        engine::GameObject* fillArea = Box("Fill Area", s->gameObject(), {0, 0, w, h});
        s->fillRect = Rt(Box("Fill", fillArea, {0, 0, 0, 0}));
        engine::GameObject* slideArea = Box("Handle Slide Area", s->gameObject(), {0, 0, w, h});
        // The handle is 20 units long along the track and as thick as the slider across it.
        RectTransform* handle = Rt(Box("Handle", slideArea, {0, 0, vertical ? w : 20, vertical ? 20 : h}));
        handle->setPivot({0.5f, 0.5f});
        // The slider moves the handle by its anchors along the track, so the offset there stays 0
        // to keep the pivot on the value. Across the track the anchors don't move, so half the
        // thickness centres it.
        handle->setAnchoredPosition(vertical ? engine::Vec2{w / 2, 0} : engine::Vec2{0, h / 2});
        s->handleRect = handle;
        s->onValueChanged.AddListener([this](float v) { values.push_back(v); });
        Frame();
        return s;
    }
    std::vector<float> values;
};

TEST_F(SliderTest, PressingTheTrackSetsTheValueUnderThePointer) {
    Slider* s = MakeSlider(AxisDirection::LeftToRight);
    Tap({150, 110});  // a quarter along
    EXPECT_FLOAT_EQ(s->value(), 2.5f);
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.25f);
    EXPECT_FLOAT_EQ(s->fillRect->anchorMin().x, 0);
    EXPECT_FLOAT_EQ(s->fillRect->anchorMax().x, 0.25f);
    EXPECT_FLOAT_EQ(s->handleRect->anchorMin().x, 0.25f);
    // Both handle anchors meet at the value, so the handle keeps its own length, while the fill's
    // anchors span from the start of the track to the value.
    EXPECT_FLOAT_EQ(s->handleRect->anchorMax().x, 0.25f);
    Drag({150, 110}, {400, 110}, 2);  // on past the end: clamped
    EXPECT_FLOAT_EQ(s->value(), 10);
    ASSERT_FALSE(values.empty());
    EXPECT_FLOAT_EQ(values.front(), 2.5f);
    EXPECT_FLOAT_EQ(values.back(), 10);
}

TEST_F(SliderTest, DraggingTheHandleKeepsTheGripUnderThePointer) {
    Slider* s = MakeSlider(AxisDirection::LeftToRight);
    s->setValue(2.5f);  // the handle spans x 140..160
    values.clear();
    // The grip is 5 units right of the handle's centre, and that offset is kept: 40 / 200 of the
    // range adds 2 to 2.5. Jumping to the pointer would give 4.75. The final false leaves the
    // pointer down, so the Move below continues the same drag.
    Drag({155, 110}, {195, 110}, 4, false);
    EXPECT_FLOAT_EQ(s->value(), 4.5f);  // moved by 40 of 200 units, not to the pointer
    Move({500, 110});
    Release({500, 110});
    EXPECT_FLOAT_EQ(s->value(), 10);
    ASSERT_FALSE(values.empty());
    EXPECT_FLOAT_EQ(values.back(), 10);
}

TEST_F(SliderTest, DirectionsWholeNumbersAndSetValue) {
    Slider* s = MakeSlider(AxisDirection::RightToLeft);
    Tap({150, 110});
    // The tap is a quarter along from the left, but values grow leftward, so it reads 1 - 0.25.
    // The fill then covers the right-hand three quarters.
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.75f);
    EXPECT_FLOAT_EQ(s->fillRect->anchorMin().x, 0.25f);
    EXPECT_FLOAT_EQ(s->fillRect->anchorMax().x, 1);

    s->wholeNumbers = true;
    // Turning on whole numbers rounds the current value at once, without waiting for a new one to
    // be set.
    EXPECT_FLOAT_EQ(s->value(), 8);  // 7.5 rounds
    values.clear();
    s->setValue(3.4f);
    s->setValue(2.6f);  // rounds to 3 again: no change, no event
    s->SetValueWithoutNotify(9);
    s->setValue(-5);
    // Four calls give two events: 3.4 becomes 3, 2.6 changes nothing, 9 is stored silently, and -5
    // is clamped to the minimum of 0.
    EXPECT_EQ(values, (std::vector<float>{3, 0}));
}

TEST_F(SliderTest, AVerticalSliderReadsThePointerUpward) {
    Slider* s = MakeSlider(AxisDirection::BottomToTop);
    Tap({110, 250});
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.75f);
    EXPECT_FLOAT_EQ(s->handleRect->anchorMin().y, 0.75f);
    EXPECT_FLOAT_EQ(s->handleRect->anchorMin().x, 0);  // the other axis is left alone
}

class ScrollBarTest : public ControlsTest {
protected:
    ScrollBarTest() {
        bar = Control<ScrollBar>("bar", root, {100, 100, 20, 200});
        bar->direction = AxisDirection::BottomToTop;
        engine::GameObject* area = Box("Sliding Area", bar->gameObject(), {0, 0, 20, 200});
        // The handle has no height of its own, so its length comes wholly from the span between
        // its anchors.
        bar->handleRect = Rt(Box("Handle", area, {0, 0, 20, 0}));
        bar->setSize(0.25f);
        Frame();
    }
    ScrollBar* bar;
};

TEST_F(ScrollBarTest, TheHandleSpansSizeAndDraggingItMovesTheValue) {
    EXPECT_FLOAT_EQ(bar->handleRect->anchorMin().y, 0);
    EXPECT_FLOAT_EQ(bar->handleRect->anchorMax().y, 0.25f);
    // The handle fills a quarter of the track, so its lower edge can travel only 0.75. Moving it
    // 75 / 200 = 0.375 gives a value of 0.375 / 0.75 = 0.5.
    Drag({110, 110}, {110, 185}, 3);  // grip at 0.05 of the track, moved by 0.375
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    EXPECT_FLOAT_EQ(bar->handleRect->anchorMin().y, 0.375f);
    EXPECT_FLOAT_EQ(bar->handleRect->anchorMax().y, 0.625f);
}

TEST_F(ScrollBarTest, PressingTheTrackPagesAndStepsSnap) {
    // The press is at 0.9 of the track, beyond the handle, and moves the value by one handle size
    // instead of jumping there. The next tap is below the handle and pages back.
    Tap({110, 280});
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);
    Tap({110, 105});
    EXPECT_FLOAT_EQ(bar->value(), 0);
    bar->setNumberOfSteps(3);
    bar->setValue(0.3f);
    // Three steps allow 0, 0.5 and 1, and a value snaps to the nearest: 0.3 goes to 0.5 and 0.8 to
    // 1.
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    bar->setValue(0.8f);
    EXPECT_FLOAT_EQ(bar->value(), 1);
}

}  // namespace
}  // namespace keel::testing
