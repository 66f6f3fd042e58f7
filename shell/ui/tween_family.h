#pragma once
// TweenFamily: the common part of TweenColor, TweenPosition, TweenRotate and TweenScale, which
// animate one property of their UI element: on start from startValue forward to endValue (timing
// from the layout), and again forward or back when scripts ask, with a completion callback.
//
//   auto* pop = panel->AddComponent<TweenScale>();  pop->startValue = {0.8f, 0.8f, 1};
//   pop->PlayBackAnim([] { /* closed */ });
//
// Main thread only. `tw` shares the last tween with the driver, which holds callbacks until it
// ends.

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/engine/component_registry.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/rect_transform.h"
#include "platform/tween/tween.h"
#include "platform/tween/tween_fields.h"
#include "platform/uikit/base_behaviour.h"

namespace keel::shell {

class TweenFamily : public uikit::BaseBehaviour {
public:
    using Callback = std::function<void()>;

    tween::AnimationCurve curve;  // easing; without keys, the library's default ease
    int32_t loops = 1;            // -1: forever
    tween::LoopType loopway = tween::LoopType::Restart;  // used only when loops is not 1
    float duration = 1.0f;                               // seconds of one pass
    float delay = 0;                                     // before the forward tween only
    tween::TweenRef tw;                                  // the last tween built

    // Completes the current tween (end value and completion actions), then plays from the
    // current value to endValue; func (may be empty) runs when that ends.
    void PlayForaward(Callback func);
    // Plays from the current value to startValue, with no delay; func runs when that ends.
    void PlayBackAnim(Callback func);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    // Takes the element part that is animated; false when the element has none.
    virtual bool FindTarget() = 0;
    // Sets the property to startValue.
    virtual void ShowStart() = 0;
    // What disabling the component sets.
    virtual void ResetWhenDisabled() = 0;
    // New tweens of the property, to endValue (forward) or startValue, one per target part.
    virtual std::vector<tween::TweenerRef> MakeTweens(bool forward) = 0;
    // Called as a forward tween is built; what it returns runs when that tween completes.
    virtual Callback BeginForward() { return {}; }
    // Whether PlayBackAnim first completes the current tween.
    virtual bool completesBeforeBackward() const { return false; }

private:
    bool EnsureTarget();
    // Builds and stores the tween(s) of one direction; func joins the last one's completion.
    void Play(bool forward, Callback func);

    bool m_started = false;
    bool m_hasTarget = false;
};

// A family member's values: startValue and endValue of type V.
template <class V>
class ValueTweenFamily : public TweenFamily {
public:
    V startValue{};
    V endValue{};
};

// The members that animate the element's rect transform (position, rotation, scale).
class RectTweenFamily : public ValueTweenFamily<engine::Vec3> {
public:
    engine::Handle<engine::RectTransform> rect;  // found at start

protected:
    // The member's property of r: set it, tween it, and what disabling sets (none: nothing).
    virtual void Set(engine::RectTransform& r, engine::Vec3 value) = 0;
    virtual tween::TweenerRef TweenTo(engine::RectTransform& r, engine::Vec3 to) = 0;
    virtual std::optional<engine::Vec3> resetValue() const = 0;

    bool FindTarget() override;
    void ShowStart() override;
    void ResetWhenDisabled() override;
    std::vector<tween::TweenerRef> MakeTweens(bool forward) override;
};

// The family's layout fields, in order, for member T's Reflect; `rect` too for T a
// RectTweenFamily.
template <class T>
void ReflectTweenFamily(engine::FieldTable<T>& t) {
    using engine::Clone;
    using engine::Dump;
    using engine::Save;
    using engine::Script;
    constexpr uint32_t ALL = Save | Clone | Dump | Script;
    t.Field("curve", &TweenFamily::curve, Save | Clone | Dump);
    t.Field("loops", &TweenFamily::loops, ALL);
    t.Enum("loopway", &TweenFamily::loopway,
           std::span<const engine::EnumName>(tween::LOOP_TYPE_NAMES), ALL);
    t.Field("duration", &TweenFamily::duration, ALL);
    t.Field("delay", &TweenFamily::delay, ALL);
    t.Field("startValue", &T::startValue, ALL);
    t.Field("endValue", &T::endValue, ALL);
    if constexpr (std::is_base_of_v<RectTweenFamily, T>)
        t.Field("rect", &RectTweenFamily::rect, Dump | Script);
}

}  // namespace keel::shell
