// util::RepeatPressEventTrigger on the manual clock: the first firing exactly at the delay, the
// repeats, and release, exit or disabling restarting the delay.
#include "shell/ui/repeat_press_event_trigger.h"

#include <gtest/gtest.h>

#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "tests/shell/ui/ui_fixture.h"

namespace keel::testing {
namespace {

// Frames of 0.125 s: whole multiples reach the default delay of 1 s exactly.
constexpr double DT = 0.125;

class RepeatPressTest : public UiTest {
protected:
    RepeatPressTest() : UiTest(DT) {
        button = AddImage("Button", {100, 100}, {80, 40})->gameObject();
        trigger = button->AddComponent<shell::util::RepeatPressEventTrigger>();
        trigger->interval = 0.2f;
        trigger->onLongPress.AddListener([this] { fired.push_back(engine::Time::frameCount()); });
        eng().Tick();
    }
    // Ticks n frames; the frame numbers of the firings among them, relative to the first.
    std::vector<int> Hold(int n) {
        const int first = engine::Time::frameCount() + 1;
        fired.clear();
        for (int i = 0; i < n; ++i) eng().Tick();
        std::vector<int> out;
        for (int f : fired) out.push_back(f - first + 1);
        return out;
    }

    engine::GameObject* button = nullptr;
    shell::util::RepeatPressEventTrigger* trigger = nullptr;
    std::vector<int> fired;
};

TEST_F(RepeatPressTest, DefaultsAndFirstFrame) {
    auto* fresh = AddUi("Fresh", {500, 500}, {10, 10})->AddComponent<shell::util::RepeatPressEventTrigger>();
    EXPECT_FLOAT_EQ(fresh->interval, 0.1f);
    EXPECT_FLOAT_EQ(fresh->delay, 1.0f);
    EXPECT_FALSE(fresh->isPointDown);
    EXPECT_EQ(fresh->lastInvokeTime, 0);
    eng().Tick();
    EXPECT_FLOAT_EQ(fresh->m_Delay, 1.0f) << "the first frame sets the countdown";
}

TEST_F(RepeatPressTest, FiresWhenTheHeldTimeReachesTheDelayThenEveryInterval) {
    engine::Input::InjectPointerDown({100, 100});
    // Frame 1 takes the press and counts its own time, so frame 8 has held for 1 s. Then every
    // frame whose time is more than 0.2 s after the last firing: each second frame is only
    // 0.25 s later, so 8, 10, 12 ...
    EXPECT_EQ(Hold(13), (std::vector<int>{8, 10, 12}));
    EXPECT_TRUE(trigger->isPointDown);
    EXPECT_FLOAT_EQ(trigger->lastInvokeTime, static_cast<float>(engine::Time::time()) - 0.125f);
}

TEST_F(RepeatPressTest, ShortTapNeverFires) {
    engine::Input::InjectPointerDown({100, 100});
    eng().Tick();
    engine::Input::InjectPointerUp({100, 100});
    EXPECT_TRUE(Hold(20).empty());
    EXPECT_FALSE(trigger->isPointDown);
    EXPECT_FLOAT_EQ(trigger->m_Delay, 1.0f);
}

TEST_F(RepeatPressTest, ReleaseAndPressAgainRestartsTheFullDelay) {
    engine::Input::InjectPointerDown({100, 100});
    EXPECT_TRUE(Hold(6).empty());
    engine::Input::InjectPointerUp({100, 100});
    eng().Tick();
    engine::Input::InjectPointerDown({100, 100});
    EXPECT_EQ(Hold(8), (std::vector<int>{8})) << "the 0.75 s held before count for nothing";
}

TEST_F(RepeatPressTest, LeavingTheControlOrDisablingItEndsTheHold) {
    engine::Input::InjectPointerDown({100, 100});
    Hold(4);
    engine::Input::InjectPointerMove({600, 600});  // off the button: pointer exit
    EXPECT_TRUE(Hold(10).empty());
    EXPECT_FALSE(trigger->isPointDown);
    engine::Input::InjectPointerUp({600, 600});
    eng().Tick();

    engine::Input::InjectPointerDown({100, 100});
    Hold(4);
    trigger->setEnabled(false);
    EXPECT_FALSE(trigger->isPointDown);
    EXPECT_FLOAT_EQ(trigger->m_Delay, 1.0f);
    trigger->setEnabled(true);
    EXPECT_TRUE(Hold(10).empty()) << "enabling again does not resume the hold";
}

}  // namespace
}  // namespace keel::testing
