// The common tween timeline: delay, loops, easing, play state and callbacks.
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/tween/tween_driver.h"
#include "platform/tween/tweens.h"

namespace keel::tween {
namespace {
// Keeps the clock of a tween and turns it into calls of the subclass's Begin and RenderLoop.
// Advance steps a free tween, SeekFromParent a child of a sequence, and Goto and Restart jump;
// they all meet in SetElapsed, which picks the loop, renders it and then reports updates and
// completion. A callback may kill the tween at nearly any point, so the code checks m_killed after
// each such call, and the Busy guard delays the release of callables until the outermost step has
// ended.
constexpr float INF = std::numeric_limits<float>::infinity();
// The ease a tween takes when none is given: the façade's default, or OutQuad when that is
// Unset too.
Ease DefaultEase() { return Tweens::defaultEase == Ease::Unset ? Ease::OutQuad : Tweens::defaultEase; }
}  // namespace

// Marks the tween busy while its own code runs; callables dropped by a kill in the meantime
// go when the outermost guard ends.
class Tween::Busy {
public:
    explicit Busy(Tween* t) : m_tween(t) { ++t->m_busy; }
    ~Busy() {
        // The count matters because guards nest: a kill inside OnUpdate ends several inner guards
        // while that callback is still running, and destroying it then would pull its captures
        // away. m_released is set first so the release happens once.
        if (--m_tween->m_busy == 0 && m_tween->m_killed && !m_tween->m_released) {
            m_tween->m_released = true;
            m_tween->ReleaseCallables();
        }
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    Tween* m_tween;
};

// The defaults are copied at construction, so changing them later leaves existing tweens as they
// are.
Tween::Tween()
    : m_ease(DefaultEase()),
      m_loopType(Tweens::defaultLoopType),
      m_autoKill(Tweens::defaultAutoKill) {}

Tween::~Tween() = default;

Tween& Tween::SetEase(Ease ease) {
    // Choosing a named ease also drops an earlier curve and earlier parameters, so the last call
    // wins.
    m_ease = ease == Ease::Unset ? DefaultEase() : ease;
    m_easeParams = false;
    m_useCurve = false;
    return *this;
}

Tween& Tween::SetEase(Ease ease, float overshoot, float period) {
    SetEase(ease);
    m_overshoot = overshoot;
    m_period = period;
    m_easeParams = true;
    return *this;
}

Tween& Tween::SetEase(AnimationCurve curve) {
    m_curve = std::move(curve);
    m_useCurve = true;
    return *this;
}

// Also resets the loop type to the default, replacing one set earlier.
Tween& Tween::SetLoops(int loops) { return SetLoops(loops, Tweens::defaultLoopType); }

Tween& Tween::SetLoops(int loops, LoopType type) {
    // Any negative count means endless and is stored as -1; 0 becomes 1.
    m_loops = loops < 0 ? -1 : std::max(loops, 1);
    m_loopType = type;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    m_delay = std::max(seconds, 0.0f);
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    m_autoKill = autoKill;
    return *this;
}

Tween& Tween::SetUpdate(bool unscaledTime) {
    m_unscaledTime = unscaledTime;
    return *this;
}

Tween& Tween::SetId(TweenId id) {
    m_id = std::move(id);
    return *this;
}

Tween& Tween::SetTarget(TweenTarget target) {
    m_target = target;
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    m_relative = relative;
    return *this;
}

Tween& Tween::SetSnapping(bool snapping) {
    m_snapping = snapping;
    return *this;
}

Tween& Tween::LinkTo(const engine::Object* object) {
    m_link = object;
    // Kept apart from the handle, because a null handle alone could not tell a tween that was
    // never linked from one whose object is gone.
    m_linked = true;
    return *this;
}

Tween& Tween::OnStart(TweenCallback callback) {
    m_onStart = std::move(callback);
    return *this;
}

Tween& Tween::OnUpdate(TweenCallback callback) {
    m_onUpdate = std::move(callback);
    return *this;
}

Tween& Tween::OnComplete(TweenCallback callback) {
    m_onComplete = std::move(callback);
    return *this;
}

Tween& Tween::OnKill(TweenCallback callback) {
    m_onKill = std::move(callback);
    return *this;
}

void Tween::Play() {
    // Children of a sequence ignore this, since the parent sets their time. A completed tween is
    // not replayed either; that takes Restart.
    if (!m_killed && !m_inSequence) m_paused = false;
}

void Tween::Pause() {
    if (!m_killed && !m_inSequence) m_paused = true;
}

void Tween::TogglePause() { m_paused ? Play() : Pause(); }

// Also true while the delay is still running.
bool Tween::IsPlaying() const { return !m_killed && !m_paused && !m_complete; }

float Tween::EaseAt(float t) const {
    if (m_useCurve) {
        if (m_curve.empty()) return t;
        const float t0 = m_curve.keys().front().time, t1 = m_curve.keys().back().time;
        // Progress is stretched over the curve's own time range: with keys from 0 to 2, t = 0.25
        // reads the curve at 0.5.
        return m_curve.Evaluate(t0 + std::clamp(t, 0.0f, 1.0f) * (t1 - t0));
    }
    return m_easeParams ? Evaluate(m_ease, t, m_overshoot, m_period) : Evaluate(m_ease, t);
}

// An endless child counts as one loop, because its sequence needs a finite length.
int Tween::LoopCount() const { return m_inSequence && m_loops < 0 ? 1 : m_loops; }

float Tween::Duration(bool includeLoops) const {
    if (!includeLoops) return m_duration;
    const int loops = LoopCount();
    return loops < 0 ? INF : m_duration * static_cast<float>(loops);
}

float Tween::Elapsed(bool includeLoops) const {
    if (includeLoops) return static_cast<float>(m_elapsed);
    if (m_duration <= 0) return 0;
    // The rendered loop is used rather than a division: with a 2 s duration and 3 loops, the end
    // at 6 gives 2, the end of the last loop, and not 0.
    const double inLoop = m_elapsed - static_cast<double>(m_duration) * std::max(m_renderedLoop, 0);
    return static_cast<float>(std::clamp(inLoop, 0.0, static_cast<double>(m_duration)));
}

// The delay counts once, not once per loop.
float Tween::Span() const { return m_delay + Duration(true); }

bool Tween::TargetAlive() const { return !m_linked || m_link.Get() != nullptr; }

void Tween::ReleaseCallables() {
    m_onStart = nullptr;
    m_onUpdate = nullptr;
    m_onComplete = nullptr;
    m_onKill = nullptr;
}

void Tween::CallBack(TweenCallback& callback) {
    if (!callback || m_killed) return;
    Busy busy(this);
    callback();
}

void Tween::Die() {
    if (m_killed) return;
    // Leaving the driver may drop the last other reference. Declared before the guard, this one
    // outlives it, so the guard still has a tween to work on.
    const TweenRef self = shared_from_this();
    Busy busy(this);
    m_killed = true;
    m_paused = true;
    // Called directly, because CallBack refuses once m_killed is set. Setting the flag first also
    // makes a Kill inside OnKill return at once.
    if (m_onKill) m_onKill();
    if (!m_inSequence) {
        if (TweenDriver* driver = TweenDriver::current()) driver->Remove(this);
    }
}

bool Tween::EndIfTargetGone() {
    if (TargetAlive()) return false;
    Die();
    return true;
}

void Tween::StartFirstPass() {
    // Callers must check m_killed after this, since OnStart may have killed the tween.
    m_started = true;
    Begin();
    CallBack(m_onStart);
}

void Tween::FinishLoops() {
    m_complete = true;
    CallBack(m_onComplete);
    // A child stays alive after completing, so its sequence can rewind or repeat it.
    if (!m_inSequence && m_autoKill) Die();
}

void Tween::SetElapsed(double elapsed) {
    const int loops = LoopCount();
    if (m_duration <= 0) {
        // A loop that takes no time: shown at its end once per step, so an endless one never
        // spins within a frame.
        const int loop = loops < 0 ? m_completedLoops : loops - 1;
        RenderLoop(loop, 0);
        m_renderedLoop = loop;
        m_elapsed = 0;
        m_completedLoops = loops < 0 ? m_completedLoops + 1 : loops;
        CallBack(m_onUpdate);
        if (loops >= 0 && !m_complete && !m_killed) FinishLoops();
        return;
    }
    // In double: an endless tween's time keeps growing, and float would blur it within hours.
    const double d = m_duration;
    const double total = loops < 0 ? static_cast<double>(INF) : d * loops;
    elapsed = std::clamp(elapsed, 0.0, total);
    const double whole = std::floor(elapsed / d);
    // With 2 s and 3 loops, time 5 is loop 2 at 1 s. Time 6 would be loop 3, so it is held at loop
    // 2 and shown at its full 2 s.
    const int target = loops < 0 || whole < loops - 1 ? static_cast<int>(whole) : loops - 1;
    if (m_rendersLoopEnds && elapsed >= m_elapsed) {
        // Finish each loop crossed on the way, so what happens at its end happens.
        for (int k = std::max(m_renderedLoop, 0); k < target; ++k) {
            RenderLoop(k, m_duration);
            if (m_killed) return;
        }
    }
    RenderLoop(target, static_cast<float>(std::clamp(elapsed - d * target, 0.0, d)));
    if (m_killed) return;
    m_renderedLoop = target;
    m_elapsed = elapsed;
    m_completedLoops = elapsed >= total ? loops : target;
    CallBack(m_onUpdate);
    // The m_complete check keeps a later step at the end from reporting completion twice.
    if (elapsed >= total && !m_complete && !m_killed) FinishLoops();
}

void Tween::Advance(float dt) {
    if (m_killed || m_inSequence || m_complete || m_paused) return;
    // Keeps the tween alive through the step even if a callback drops the last outside reference.
    // AdvanceHeld takes none, so its caller must hold one.
    const TweenRef self = shared_from_this();
    AdvanceHeld(dt);
}

void Tween::AdvanceHeld(float dt) {
    if (m_killed || m_inSequence || m_complete || m_paused) return;
    Busy busy(this);
    if (EndIfTargetGone()) return;
    float left = std::max(dt, 0.0f);
    if (m_delayElapsed < m_delay) {
        const float need = m_delay - m_delayElapsed;
        if (left < need) {
            m_delayElapsed += left;
            return;
        }
        m_delayElapsed = m_delay;
        // Time beyond the delay is not lost: with 0.1 s of delay left, a 0.3 s step moves the
        // timeline by 0.2.
        left -= need;
    }
    if (!m_started) {
        StartFirstPass();
        if (m_killed) return;
    }
    SetElapsed(m_elapsed + left);
}

// The time given counts from the child's place in the sequence and includes its delay, which is
// taken off before SetElapsed.
void Tween::SeekFromParent(float t) {
    if (m_killed) return;
    Busy busy(this);
    if (EndIfTargetGone()) return;
    if (t < m_delay) {
        // Rewound into its delay: a tween that has begun shows its start again.
        if (!m_started) return;
        m_complete = false;
        SetElapsed(0);
        return;
    }
    const float span = Span();
    // A finished child is not rendered again while its parent stays past its end, so its OnUpdate
    // does not repeat.
    if (m_complete && t >= span) return;
    // Back before its end, the child can complete again, and OnComplete fires again when it does.
    if (t < span) m_complete = false;
    if (!m_started) {
        StartFirstPass();
        if (m_killed) return;
    }
    SetElapsed(t - m_delay);
}

void Tween::Goto(float t, bool play) {
    if (m_killed || m_inSequence) return;
    const TweenRef self = shared_from_this();
    Busy busy(this);
    if (EndIfTargetGone()) return;
    // A jump treats the delay as used up; t counts from the end of the delay.
    m_delayElapsed = m_delay;
    if (!m_started) {
        StartFirstPass();
        if (m_killed) return;
    }
    if (t < Duration(true)) m_complete = false;
    if (!m_complete) SetElapsed(t);
    if (!m_killed) m_paused = !play;
}

void Tween::Complete() {
    // An endless tween has no end to jump to.
    if (m_killed || m_inSequence || m_complete || LoopCount() < 0) return;
    // Passing !m_paused keeps a paused tween paused if it survives completion.
    Goto(Duration(true), !m_paused);
}

void Tween::Restart(bool includeDelay) {
    if (m_killed || m_inSequence) return;
    const TweenRef self = shared_from_this();
    Busy busy(this);
    if (EndIfTargetGone()) return;
    if (m_started) {
        // Back to the start values before the tween reads them again; a sequence passes its
        // callbacks by on the way.
        m_complete = false;
        m_rewinding = true;
        SetElapsed(0);
        m_rewinding = false;
        if (m_killed) return;
    }
    m_elapsed = 0;
    m_completedLoops = 0;
    m_renderedLoop = -1;
    // The next step calls Begin and OnStart again, so the start value is read afresh.
    m_started = false;
    m_complete = false;
    m_paused = false;
    m_delayElapsed = includeDelay ? 0 : m_delay;
}

void Tween::Kill(bool complete) {
    if (m_killed) return;
    const TweenRef self = shared_from_this();
    Busy busy(this);
    // With auto-kill on, Complete already ends the tween, and the Die below then returns at once.
    if (complete && !m_inSequence) Complete();
    Die();
}

}  // namespace keel::tween
