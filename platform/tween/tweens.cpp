// The tween façade: making tweens and finding them by target or id.
#include "platform/tween/tweens.h"

#include "platform/tween/jump_tweener.h"
#include "platform/tween/rotation_tweener.h"
#include "platform/tween/text_tweener.h"
#include "platform/tween/tween_driver.h"
#include "platform/tween/value_tweener.h"
#include "platform/tween/vibration_tweener.h"

namespace keel::tween {
namespace {

// Makes each kind of tween through its tweener's Make function and finds tweens again by walking
// the driver's active list. The makers all pass their result through Driven, which registers it
// with the current TweenDriver before the caller gets it. The calls that kill, play or pause hand
// a test and an action to ForEach, while the queries hand a test to Collect. All state lives in
// the driver and the tweens; this code keeps none.
template <class T>
std::shared_ptr<T> Driven(std::shared_ptr<T> tween) {
    // With no current driver the tween is still returned, so callers can chain settings on it
    // without a null check, but nothing here registers it.
    if (TweenDriver* driver = TweenDriver::current()) driver->Add(tween);
    return tween;
}

// Applies f to each active top-level tween that matches; returns how many.
template <class Match, class F>
int ForEach(Match match, F f) {
    TweenDriver* driver = TweenDriver::current();
    if (!driver) return 0;
    // A copy: f may kill tweens, and their callbacks may make new ones.
    const std::vector<TweenRef> all = driver->Active();
    int n = 0;
    for (const TweenRef& t : all) {
        // Tested again at each step, because f on an earlier entry may have killed this one since
        // the copy was made. Tweens inside a sequence are skipped.
        if (t->IsActive() && !t->IsInSequence() && match(*t)) {
            // The count is of tweens handed to f, whether or not f changed them: pausing one that
            // is already paused still adds one.
            f(*t);
            ++n;
        }
    }
    return n;
}

template <class Match>
std::vector<TweenRef> Collect(Match match, bool playingOnly) {
    std::vector<TweenRef> found;
    if (TweenDriver* driver = TweenDriver::current()) {
        for (TweenRef& t : driver->Active()) {
            // Moving out of t relies on Active() returning its own vector by value; with a
            // reference to the driver's list, the move would empty the driver's entries.
            if (match(*t) && (!playingOnly || t->IsPlaying())) found.push_back(std::move(t));
        }
    }
    return found;
}

// An unset id (monostate) matches nothing; otherwise KillById with an empty id would hit each
// tween that was never given one. The lambda refers to the caller's id, so use it only while that
// id lives.
auto ById(const TweenId& id) {
    return [&id](const Tween& t) { return !std::holds_alternative<std::monostate>(id) && t.id() == id; };
}

}  // namespace

template <TweenValue T>
TweenerRef Tweens::To(Getter<std::type_identity_t<T>> getter,
                      Setter<std::type_identity_t<T>> setter, T end, float duration) {
    return Driven(ValueTweener<T>::Make(std::move(getter), std::move(setter), end, duration));
}

// The template's body is in this file, so each type that TweenValue admits needs an instantiation
// here. A type added to the concept alone would compile in callers and then fail to link.
template TweenerRef Tweens::To<float>(Getter<float>, Setter<float>, float, float);
template TweenerRef Tweens::To<int>(Getter<int>, Setter<int>, int, float);
template TweenerRef Tweens::To<engine::Vec2>(Getter<engine::Vec2>, Setter<engine::Vec2>,
                                             engine::Vec2, float);
template TweenerRef Tweens::To<engine::Vec3>(Getter<engine::Vec3>, Setter<engine::Vec3>,
                                             engine::Vec3, float);
template TweenerRef Tweens::To<engine::Color>(Getter<engine::Color>, Setter<engine::Color>,
                                              engine::Color, float);
template TweenerRef Tweens::To<engine::Rect>(Getter<engine::Rect>, Setter<engine::Rect>,
                                             engine::Rect, float);
template TweenerRef Tweens::To<engine::Quat>(Getter<engine::Quat>, Setter<engine::Quat>,
                                             engine::Quat, float);

// The fifth argument selects this overload. Without it, a quaternion end goes through
// ValueTweener, whose Lerp takes the shortest way.
TweenerRef Tweens::To(Getter<engine::Quat> getter, Setter<engine::Quat> setter,
                      engine::Vec3 endEuler, float duration, RotateMode mode) {
    return Driven(
        RotationTweener::Make(std::move(getter), std::move(setter), endEuler, duration, mode));
}

TweenerRef Tweens::ToText(Getter<std::string> getter, TextSetter setter, std::string end,
                          float duration) {
    return Driven(TextTweener::Make(std::move(getter), std::move(setter), std::move(end), duration));
}

// The qualified name is needed: inside this class, plain Sequence means this function and not the
// type.
SequenceRef Tweens::Sequence() { return Driven(keel::tween::Sequence::Make()); }

TweenerRef Tweens::Shake(Getter<engine::Vec3> getter, Setter<engine::Vec3> setter,
                         float duration, engine::Vec3 strength, int vibrato, float randomness,
                         bool snapping, bool fadeOut) {
    return Driven(VibrationTweener::Shake(std::move(getter), std::move(setter), duration,
                                          strength, vibrato, randomness, snapping, fadeOut));
}

TweenerRef Tweens::Punch(Getter<engine::Vec3> getter, Setter<engine::Vec3> setter,
                         engine::Vec3 punch, float duration, int vibrato, float elasticity) {
    return Driven(VibrationTweener::Punch(std::move(getter), std::move(setter), punch, duration,
                                          vibrato, elasticity));
}

TweenerRef Tweens::Jump(Getter<engine::Vec3> getter, Setter<engine::Vec3> setter,
                        engine::Vec3 end, float jumpPower, int numJumps, float duration,
                        bool snapping) {
    return Driven(JumpTweener::Make(std::move(getter), std::move(setter), end, jumpPower,
                                    numJumps, duration, snapping));
}

int Tweens::Kill(TweenTarget target, bool complete) {
    // A null target would compare equal to tweens whose own target is null, so it is turned away
    // first.
    if (!target) return 0;
    return ForEach([target](const Tween& t) { return t.target() == target; },
                   [complete](Tween& t) { t.Kill(complete); });
}

int Tweens::KillById(const TweenId& id, bool complete) {
    return ForEach(ById(id), [complete](Tween& t) { t.Kill(complete); });
}

int Tweens::PlayById(const TweenId& id) {
    return ForEach(ById(id), [](Tween& t) { t.Play(); });
}

int Tweens::PauseById(const TweenId& id) {
    return ForEach(ById(id), [](Tween& t) { t.Pause(); });
}

// Tweens that callbacks make during the pass are not in ForEach's copy, so they survive it.
int Tweens::KillAll(bool complete) {
    return ForEach([](const Tween&) { return true; }, [complete](Tween& t) { t.Kill(complete); });
}

std::vector<TweenRef> Tweens::TweensByTarget(TweenTarget target, bool playingOnly) {
    // The null test sits in the predicate here, so a null target gives an empty list.
    return Collect([target](const Tween& t) { return target && t.target() == target; },
                   playingOnly);
}

std::vector<TweenRef> Tweens::TweensById(const TweenId& id, bool playingOnly) {
    return Collect(ById(id), playingOnly);
}

int Tweens::ActiveCount() {
    TweenDriver* driver = TweenDriver::current();
    return driver ? driver->ActiveCount() : 0;
}

}  // namespace keel::tween
