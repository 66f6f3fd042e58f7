#pragma once
// Test fixture for tweens: an engine on a manual clock of a quarter second per frame (exact
// in binary, so times add up without rounding), and a recorder of events.

#include <string>
#include <vector>

#include "platform/tween/tween_driver.h"
#include "platform/tween/tweens.h"
#include "tests/platform/engine/engine_fixture.h"

namespace keel::testing {

class TweenTest : public EngineTest {
protected:
    static constexpr float DT = 0.25f;
    TweenTest() : EngineTest(DT) {}
    ~TweenTest() override { tween::Tweens::defaultEase = tween::Ease::OutQuad; }

    // A float tween of `value` to `end`, linear, so times map to values by hand.
    tween::TweenerRef Linear(float end, float duration) {
        auto t = tween::Tweens::To<float>([this] { return value; }, [this](float v) { value = v; },
                                          end, duration);
        t->SetEase(tween::Ease::Linear);
        return t;
    }
    // Records an event name.
    tween::TweenCallback Note(std::string name) {
        return [this, name] { events.push_back(name); };
    }

    float value = 0;
    std::vector<std::string> events;
};

}  // namespace keel::testing
