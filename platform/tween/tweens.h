#pragma once
// Tweens: the façade that makes tweens and finds them again by target or id.
//
//   float x = 0;
//   Tweens::To<float>([&] { return x; }, [&](float v) { x = v; }, 10.0f, 1.0f)
//       ->SetEase(Ease::Linear).SetId("slide");
//   SequenceRef s = Tweens::Sequence();
//   s->Append(Tweens::Jump(get, set, {5, 0, 0}, 2.0f, 3, 1.0f)).AppendInterval(0.5f);
//   Tweens::KillById("slide");
//
// Every tween made here starts on the next frame of the tween driver (TweenDriver) in the
// running engine. Main thread only.

#include <concepts>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/math.h"
#include "platform/tween/tween.h"

namespace keel::tween {

template <class T>
using Getter = std::function<T()>;
template <class T>
using Setter = std::function<void(T)>;
// Texts are handed to their setter by reference, so a text tween reuses its buffer.
using TextSetter = std::function<void(const std::string&)>;

// The value kinds To() tweens.
template <class T>
concept TweenValue = std::same_as<T, float> || std::same_as<T, int> ||
                     std::same_as<T, engine::Vec2> || std::same_as<T, engine::Vec3> ||
                     std::same_as<T, engine::Color> || std::same_as<T, engine::Rect> ||
                     std::same_as<T, engine::Quat>;

class Tweens {
public:
    // From the value the getter answers when the tween starts to `end`. Quaternions turn the
    // shortest way; integers round to the nearest whole number.
    template <TweenValue T>
    static TweenerRef To(Getter<std::type_identity_t<T>> getter,
                         Setter<std::type_identity_t<T>> setter, T end, float duration);
    // A rotation to the Euler angles `endEuler` (degrees), turning as `mode` says.
    static TweenerRef To(Getter<engine::Quat> getter, Setter<engine::Quat> setter,
                         engine::Vec3 endEuler, float duration, RotateMode mode);

    // A text typed over the start text character by character, reaching `end`.
    static TweenerRef ToText(Getter<std::string> getter, TextSetter setter, std::string end,
                             float duration);

    static SequenceRef Sequence();

    // Shakes around the start value: `vibrato` moves a second, each up to `strength` in a
    // direction at most `randomness` degrees (0..180) off the opposite of the last; a zero z
    // strength keeps the shake in the xy plane. fadeOut shrinks the moves to nothing. Ends on
    // the start value. Linear ease unless set.
    static TweenerRef Shake(Getter<engine::Vec3> getter, Setter<engine::Vec3> setter,
                            float duration, engine::Vec3 strength, int vibrato = 10,
                            float randomness = 90, bool snapping = false, bool fadeOut = true);
    // Punches towards start + punch and springs back: `vibrato` swings, each back swing
    // reaching `elasticity` (0..1) of the forward one. Ends on the start value. Linear ease
    // unless set.
    static TweenerRef Punch(Getter<engine::Vec3> getter, Setter<engine::Vec3> setter,
                            engine::Vec3 punch, float duration, int vibrato = 10,
                            float elasticity = 1);
    // Moves to `end` while hopping `numJumps` times `jumpPower` high along y.
    static TweenerRef Jump(Getter<engine::Vec3> getter, Setter<engine::Vec3> setter,
                           engine::Vec3 end, float jumpPower, int numJumps, float duration,
                           bool snapping = false);

    // Top-level tweens by target or id; each returns how many it touched.
    static int Kill(TweenTarget target, bool complete = false);
    static int KillById(const TweenId& id, bool complete = false);
    static int PlayById(const TweenId& id);
    static int PauseById(const TweenId& id);
    static int KillAll(bool complete = false);
    static std::vector<TweenRef> TweensByTarget(TweenTarget target, bool playingOnly = false);
    static std::vector<TweenRef> TweensById(const TweenId& id, bool playingOnly = false);
    // Active top-level tweens.
    static int ActiveCount();

    // Settings every new tween takes.
    static inline Ease defaultEase = Ease::OutQuad;
    static inline LoopType defaultLoopType = LoopType::Restart;
    static inline bool defaultAutoKill = true;
};

}  // namespace keel::tween
