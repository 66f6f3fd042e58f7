#pragma once
// PropertyTween: a tween of one property of its scene object, set up in a layout (what it
// animates, the value it goes to, duration, ease or curve, loops, delay, whether it plays on its
// own), which scripts and other components play, pause and restart.
//
//   auto* pop = panel->AddComponent<PropertyTween>();  pop->toVector = {1.2f, 1.2f, 1};
//   pop->Restart(true);    // again from the current scale
//
// Main thread only. The component owns its tween; the tween ends with the component.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/math.h"
#include "platform/tween/tween_fields.h"

namespace keel::tween {

enum class TweenedProperty : uint8_t {
    LocalPosition,     // toVector
    AnchoredPosition,  // toVector's x and y (a rect transform's)
    LocalScale,        // toVector
    LocalRotation,     // toVector as Euler angles in degrees, the shortest way
    Color,             // toColor, of the object's graphic
    Alpha,             // toAlpha, of the object's canvas group, else of its graphic
};

// The names of TweenedProperty values, as layouts and scripts write them.
inline constexpr engine::EnumName TWEENED_PROPERTY_NAMES[] = {
    {"LocalPosition", 0}, {"AnchoredPosition", 1},
    {"LocalScale", 2},    {"LocalRotation", 3},
    {"Color", 4},         {"Alpha", 5},
};

class PropertyTween : public engine::ScriptComponent {
public:
    TweenedProperty property = TweenedProperty::LocalScale;
    engine::Vec3 toVector{1, 1, 1};
    engine::Color toColor{1, 1, 1, 1};
    float toAlpha = 1;
    float duration = 1;  // seconds of one loop
    Ease ease = Ease::OutQuad;
    AnimationCurve curve;  // eases the tween instead of `ease` when it has keys
    int32_t loops = 1;     // -1: forever
    LoopType loopType = LoopType::Restart;
    float delay = 0;
    bool autoPlay = true;  // plays when the component starts; else waits for Play

    // Plays from where it stands; a finished tween plays again from its start. Before the
    // component has started, it plays once it starts.
    void Play();
    void Pause();
    // Plays again: fromHere, a new tween from the current value (with the current settings);
    // else back to the value the tween began at, and on from there.
    void Restart(bool fromHere);
    float Duration() const { return duration; }
    // Takes effect at the next start of the tween (Restart(true) starts one).
    void SetDuration(float seconds) { duration = seconds > 0 ? seconds : 0; }
    bool IsPlaying() const { return m_tween && m_tween->IsPlaying(); }
    // The current tween, empty before the component starts.
    const TweenRef& tween() const { return m_tween; }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Reflect(engine::FieldTable<PropertyTween>& t);

private:
    // A new tween from the current value, playing when play holds; it replaces the old one.
    void Build(bool play);

    TweenRef m_tween;
    bool m_playOnStart = false;  // Play came before Start
    bool m_resumeOnEnable = false;
};

// Adds PropertyTween to the component registry ("PropertyTween"); again is harmless.
void RegisterPropertyTween();

}  // namespace keel::tween
