#pragma once
// TweenDriver: the engine service that advances every active tween once a frame, after
// LateUpdate, by the frame's scaled or unscaled delta as each tween asks.
//
//   TweenDriver::current()->Add(tween);   // Tweens::To and friends do this
//
// The engine owns the driver (one per engine, registered in tween_driver.cpp). A tween made
// during the step starts on the next frame; tweens killed during the step leave the list at
// its end. Stop kills what is left; the driver stays usable (the engine may boot again). Main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/subsystem.h"
#include "platform/tween/tween.h"

namespace keel::tween {

class TweenDriver final : public engine::Subsystem {
public:
    TweenDriver();
    ~TweenDriver() override;

    // The driver of the running engine, or nullptr when none runs.
    static TweenDriver* current();

    void Start() override;
    void Stop() override;
    void AfterLateUpdate() override;

    // Takes a top-level tween into the list (once; a tween in a sequence is refused).
    void Add(TweenRef tween);
    // Leaves the list at the end of the step (or at once outside it).
    void Remove(const Tween* tween);
    // Active top-level tweens, those added this step included.
    std::vector<TweenRef> Active() const;
    int ActiveCount() const;

    // A seed for a tween's random choices: a fixed series per driver, so runs repeat.
    static uint32_t NextSeed();

    // Advances every tween by the given deltas (AfterLateUpdate passes the frame's).
    void Step(float scaledDelta, float unscaledDelta);

private:
    void Compact();

    std::vector<TweenRef> m_tweens;
    std::vector<TweenRef> m_added;  // made during a step: joined at its end
    bool m_stepping = false;
    uint32_t m_seeds = 0;
};

}  // namespace keel::tween
