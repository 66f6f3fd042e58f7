#pragma once
// Time as the frame loop sees it, and the clocks that drive it.
//
//   float dt = Time::deltaTime();         // scaled by Time::timeScale()
//   Time::setTimeScale(0.5f);
//
// A RealClock measures wall time; a ManualClock steps an exact delta per frame so routines,
// tweens and timers are deterministic in tests. Main thread only.

#include <chrono>
#include <cstdint>

namespace keel::engine {

class Time {
public:
    static float deltaTime();          // scaled seconds of this frame
    static float unscaledDeltaTime();  // seconds of this frame
    static float timeScale();
    static void setTimeScale(float scale);  // negative values are taken as 0
    static double time();           // scaled seconds since the engine started
    static double unscaledTime();   // unscaled seconds since the engine started
    static double realtimeSinceStartup();
    static int frameCount();
    static float fixedDeltaTime();  // 0.02 s
    static double fixedTime();      // scaled time of the current fixed step

    static constexpr float FIXED_STEP = 0.02f;
    // A frame runs at most this many fixed steps (one second's worth); it drops the rest.
    static constexpr int MAX_FIXED_STEPS_PER_FRAME = 50;
};

// Frame timing source of the engine loop.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the previous frame (the first frame: since the engine started).
    virtual double NextFrameDelta() = 0;
    // Called after a frame; a real clock sleeps here to honour the target frame rate.
    virtual void EndFrame(int targetFrameRate) = 0;
    // Seconds since the clock was made.
    virtual double Realtime() const = 0;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(double delta = 1.0 / 60.0) : m_delta(delta) {}
    void setDelta(double delta) { m_delta = delta; }
    double NextFrameDelta() override {
        m_real += m_delta;
        return m_delta;
    }
    void EndFrame(int) override {}
    double Realtime() const override { return m_real; }

private:
    double m_delta;
    double m_real = 0;
};

class RealClock final : public Clock {
public:
    static constexpr int DEFAULT_FRAME_RATE = 60;  // the rate for a target of -1
    RealClock();
    double NextFrameDelta() override;
    void EndFrame(int targetFrameRate) override;
    double Realtime() const override;

private:
    using Steady = std::chrono::steady_clock;
    Steady::time_point m_start;
    Steady::time_point m_frameStart;
};

namespace detail {
// The time state the frame loop advances.
struct TimeState {
    float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
    double time = 0, unscaledTime = 0, fixedTime = 0;
    int frameCount = 0;
    const Clock* clock = nullptr;
};
TimeState& TimeNow();
}  // namespace detail

}  // namespace keel::engine
