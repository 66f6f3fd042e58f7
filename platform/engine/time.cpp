// Time accessors and the real clock.
#include "platform/engine/time.h"

#include <algorithm>
#include <thread>

namespace keel::engine {

namespace detail {
TimeState& TimeNow() {
    static TimeState state;
    return state;
}
}  // namespace detail

using detail::TimeNow;

float Time::deltaTime() { return TimeNow().deltaTime; }
float Time::unscaledDeltaTime() { return TimeNow().unscaledDeltaTime; }
float Time::timeScale() { return TimeNow().timeScale; }
void Time::setTimeScale(float scale) { TimeNow().timeScale = std::max(0.0f, scale); }
double Time::time() { return TimeNow().time; }
double Time::unscaledTime() { return TimeNow().unscaledTime; }
double Time::realtimeSinceStartup() {
    const Clock* c = TimeNow().clock;
    return c ? c->Realtime() : 0.0;
}
int Time::frameCount() { return TimeNow().frameCount; }
float Time::fixedDeltaTime() { return FIXED_STEP; }
double Time::fixedTime() { return TimeNow().fixedTime; }

RealClock::RealClock() : m_start(Steady::now()), m_frameStart(m_start) {}

double RealClock::NextFrameDelta() {
    Steady::time_point now = Steady::now();
    double dt = std::chrono::duration<double>(now - m_frameStart).count();
    m_frameStart = now;
    return std::min(dt, 0.25);  // a stall (debugger, suspend) is not replayed as many fixed steps
}

void RealClock::EndFrame(int targetFrameRate) {
    // -1 (and any other value below 1) asks for the platform's default rate.
    if (targetFrameRate <= 0) targetFrameRate = DEFAULT_FRAME_RATE;
    auto frame = std::chrono::duration_cast<Steady::duration>(
        std::chrono::duration<double>(1.0 / targetFrameRate));
    std::this_thread::sleep_until(m_frameStart + frame);
}

double RealClock::Realtime() const {
    return std::chrono::duration<double>(Steady::now() - m_start).count();
}

}  // namespace keel::engine
