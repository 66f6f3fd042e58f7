// Pointer input: what is injected is seen by the next frame, down/up for that frame only.
#include "platform/engine/input.h"

#include <gtest/gtest.h>

#include "tests/platform/engine/engine_fixture.h"

using namespace keel::engine;

namespace {
class InputFrames : public keel::testing::EngineTest {};
}  // namespace

TEST_F(InputFrames, DownAndUpLastOneFrameAndPositionSticks) {
    Input::InjectPointerDown({10, 20});
    EXPECT_FALSE(Input::GetMouseButtonDown(0));  // not before the next frame
    eng().Tick();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), (Vec3{10, 20, 0}));
    EXPECT_EQ(Input::touchCount(), 1);
    eng().Tick();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    Input::InjectPointerUp({30, 40});
    eng().Tick();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::mousePosition(), (Vec3{30, 40, 0}));
    EXPECT_FALSE(Input::GetMouseButtonDown(1));  // only the primary button exists
}

TEST_F(InputFrames, TouchesCarryPositionsForMultiFingerGestures) {
    Input::InjectTouches({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    eng().Tick();
    EXPECT_EQ(Input::touchCount(), 4);
    EXPECT_EQ(Input::GetTouch(3), (Vec2{7, 8}));
    EXPECT_EQ(Input::GetTouch(4), (Vec2{}));
    // The fingers lift; a pointer press without touches of its own stands for one finger.
    Input::InjectTouches({});
    eng().Tick();
    EXPECT_EQ(Input::touchCount(), 0);
    Input::InjectPointerDown({10, 11});
    eng().Tick();
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0), (Vec2{10, 11}));
}

TEST_F(InputFrames, TypedTextAndKeysArriveInOrderForOneFrame) {
    Input::InjectText("ab");
    Input::InjectKey(KeyCode::Backspace);
    Input::InjectText("名");
    Input::InjectKey(KeyCode::LeftArrow);
    Input::InjectKey(KeyCode::Return);
    EXPECT_EQ(Input::inputString(), "");
    eng().Tick();
    EXPECT_EQ(Input::inputString(), "ab\b名\n");
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::LeftArrow));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Return));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    eng().Tick();
    EXPECT_EQ(Input::inputString(), "");
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Return));
}
