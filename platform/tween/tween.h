#pragma once
// Tweens: values animated over time. Tween is the common timeline (delay, loops, ease, play
// state, callbacks); Tweener animates one value; Sequence runs other tweens on one timeline.
//
//   TweenerRef t = Tweens::To<float>(get, set, 10.0f, 1.0f);
//   t->SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo).OnComplete([] { ... });
//
// Ownership: tweens are shared (TweenRef = std::shared_ptr). The driver holds every active
// top-level tween; a sequence holds its children. A killed tween stays a valid object that
// answers IsActive() == false and has dropped its callbacks. Killing a tween, or starting and
// killing others, from inside any callback is safe. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine/object.h"
#include "platform/tween/ease.h"

namespace keel::tween {

class Tween;
class Tweener;
class Sequence;
using TweenRef = std::shared_ptr<Tween>;
using TweenerRef = std::shared_ptr<Tweener>;
using SequenceRef = std::shared_ptr<Sequence>;
using TweenCallback = std::function<void()>;

// A tween's id: none, a whole number or a text.
using TweenId = std::variant<std::monostate, int64_t, std::string>;
// What a tween animates, as an opaque key for finding and killing tweens by target.
using TweenTarget = const void*;

enum class LoopType : uint8_t {
    Restart,      // each loop starts again from the start value
    Yoyo,         // every other loop runs backwards
    Incremental,  // each loop continues from where the previous one ended
};

// How a rotation tween turns.
enum class RotateMode : uint8_t {
    Fast,           // the shortest way to the end rotation
    FastBeyond360,  // Euler angles interpolated as numbers, so 720 turns twice
    WorldAxisAdd,   // adds the Euler angles about the world axes
    LocalAxisAdd,   // adds the Euler angles about the object's own axes
};

// Path enums for scripts that name them; paths themselves are not tweened here.
enum class PathType : uint8_t { Linear, CatmullRom, Bezier };
enum class PathMode : uint8_t { Ignore, Space3D, TopDown2D, Side2D };

class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Settings; each returns the tween for chaining. Most are meant before the tween starts.
    Tween& SetEase(Ease ease);
    Tween& SetEase(Ease ease, float overshoot, float period);
    Tween& SetEase(AnimationCurve curve);  // the curve's time span is mapped onto 0..1
    // loops: 1 plays once, -1 forever. A loop that takes no time runs at most once a frame.
    Tween& SetLoops(int loops);
    Tween& SetLoops(int loops, LoopType type);
    Tween& SetDelay(float seconds);
    Tween& SetAutoKill(bool autoKill);
    Tween& SetUpdate(bool unscaledTime);
    Tween& SetId(TweenId id);
    Tween& SetTarget(TweenTarget target);
    Tween& SetRelative(bool relative = true);
    Tween& SetSnapping(bool snapping = true);
    // The tween ends (killed, no completion) once this object is destroyed.
    Tween& LinkTo(const engine::Object* object);

    // Callbacks, one of each kind; a new one replaces the old. OnStart: when the first pass
    // begins, after the delay (again after Restart). OnUpdate: after every step that moved
    // the tween. OnComplete: when the last loop ends. OnKill: when the tween is killed.
    Tween& OnStart(TweenCallback callback);
    Tween& OnUpdate(TweenCallback callback);
    Tween& OnComplete(TweenCallback callback);
    Tween& OnKill(TweenCallback callback);

    // Control. A tween plays from the driver's next step (after this frame's LateUpdate; the
    // next frame's when it is made during a step) unless paused.
    void Play();
    void Pause();
    void TogglePause();
    // Back to the start (its start values written back) and playing.
    void Restart(bool includeDelay = true);
    // Jumps to the end of the last loop and completes; a tween that loops forever is left alone.
    void Complete();
    // Ends the tween; with complete, it first completes (see Complete).
    void Kill(bool complete = false);
    // Moves to time t (seconds after the delay, loops included), then plays or pauses.
    void Goto(float t, bool play = false);

    bool IsPlaying() const;   // active, not paused, not complete
    bool IsActive() const { return !m_killed; }
    bool IsComplete() const { return m_complete; }
    bool IsStarted() const { return m_started; }
    bool IsInSequence() const { return m_inSequence; }
    // One loop, or (includeLoops) all of them: infinity for endless loops. Delay excluded.
    float Duration(bool includeLoops = true) const;
    // Time played after the delay: in the current loop, or (includeLoops) in all loops.
    float Elapsed(bool includeLoops = true) const;
    int CompletedLoops() const { return m_completedLoops; }

    float delay() const { return m_delay; }
    int loops() const { return m_loops; }
    LoopType loopType() const { return m_loopType; }
    Ease ease() const { return m_ease; }
    bool autoKill() const { return m_autoKill; }
    bool unscaledTime() const { return m_unscaledTime; }
    bool relative() const { return m_relative; }
    bool snapping() const { return m_snapping; }
    const TweenId& id() const { return m_id; }
    TweenTarget target() const { return m_target; }

    // Advances by dt seconds, as the driver does once a frame for each top-level tween.
    void Advance(float dt);

protected:
    Tween();
    // Eased progress at normalised time t with this tween's ease or curve.
    float EaseAt(float t) const;

    // Subclass hooks. Begin: the first pass begins (read start values). RenderLoop: show the
    // state at time u (0..Duration(false)) of loop number `loop`. Children see the time raw;
    // easing, yoyo and increments are the subclass's (it has EaseAt and loopType()).
    virtual void Begin() = 0;
    virtual void RenderLoop(int loop, float u) = 0;
    // Drops every stored callable (callbacks, getters, setters) once the tween is dead.
    virtual void ReleaseCallables();
    // Whether the tween's target still lives.
    bool TargetAlive() const;

    float m_duration = 0;     // one loop, seconds
    bool m_rewinding = false;  // Restart is taking the tween back to its start

private:
    friend class Sequence;
    friend class TweenDriver;
    class Busy;
    // Advance for a caller that keeps the tween alive throughout (the driver's list does).
    void AdvanceHeld(float dt);
    int LoopCount() const;  // endless loops count as one inside a sequence
    float Span() const;     // delay plus every loop; infinity when endless
    // Shows the state at time t of the whole timeline (delay + loops), from a parent.
    void SeekFromParent(float t);
    void SetElapsed(double elapsed);
    void StartFirstPass();
    void FinishLoops();
    void CallBack(TweenCallback& callback);
    void Die();
    bool EndIfTargetGone();

    TweenId m_id;
    TweenTarget m_target = nullptr;
    engine::Handle<engine::Object> m_link;
    bool m_linked = false;
    Ease m_ease;
    bool m_easeParams = false;
    float m_overshoot = DEFAULT_OVERSHOOT;
    float m_period = DEFAULT_PERIOD;
    AnimationCurve m_curve;
    bool m_useCurve = false;
    int m_loops = 1;
    LoopType m_loopType;
    float m_delay = 0;
    bool m_autoKill;
    bool m_unscaledTime = false;
    bool m_relative = false;
    bool m_snapping = false;

    TweenCallback m_onStart, m_onUpdate, m_onComplete, m_onKill;

    float m_delayElapsed = 0;
    double m_elapsed = 0;  // after the delay, all loops
    int m_completedLoops = 0;
    int m_renderedLoop = -1;
    bool m_paused = false;
    bool m_started = false;
    bool m_complete = false;
    bool m_killed = false;
    bool m_released = false;
    bool m_inSequence = false;
    bool m_rendersLoopEnds = false;  // sequences see the end of every loop a step crosses
    int m_busy = 0;  // > 0 while the tween runs its own code (callables stay until it returns)
};

// A tween of one value between a start (read when the first pass begins) and an end.
class Tweener : public Tween {
protected:
    Tweener() = default;
};

// Runs tweens and callbacks on one timeline. A tween put into a sequence leaves the driver:
// the sequence plays it (its delay and loops inside its slot; endless loops count as one).
class Sequence final : public Tween {
public:
    // Tweens::Sequence() makes one and hands it to the driver.
    static SequenceRef Make();

    // After everything so far.
    Sequence& Append(TweenRef tween);
    // At the same time as the last tween appended, joined or inserted.
    Sequence& Join(TweenRef tween);
    // At `at` seconds from the start of the sequence.
    Sequence& Insert(float at, TweenRef tween);
    Sequence& AppendInterval(float seconds);
    // Moves everything later by `seconds`.
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(TweenCallback callback);
    Sequence& InsertCallback(float at, TweenCallback callback);

protected:
    void Begin() override;
    void RenderLoop(int loop, float u) override;
    void ReleaseCallables() override;

private:
    Sequence() = default;
    struct Item {
        float at = 0;        // start on the sequence's timeline
        TweenRef tween;      // a child tween, or
        TweenCallback call;  // a callback
    };
    bool Adopt(const TweenRef& tween);
    void Place(float at, TweenRef tween, TweenCallback call);
    void SeekTo(float s, bool runCallbacks);
    float ItemEnd(const Item& item) const;

    std::vector<Item> m_items;  // sorted by start, stable
    float m_lastStart = 0;      // where Join places
    float m_prevTime = -1;      // last time shown in this loop; -1 before it began
    int m_lastLoop = -1;
};

}  // namespace keel::tween
