#pragma once
// TweenAnimationUtil: script controls for the layout-configured tween component
// (tween::PropertyTween) on the same element: play, pause, restart, and a duration to try.
//
//   auto* util = panel->AddComponent<TweenAnimationUtil>();
//   util->putTempDuration(0.5f);   // the component's tween again, from here, over 0.5 s
//
// Main thread only. It refers to the component, which its scene object owns; without one each
// control logs a warning and does nothing (loadTempDuration answers 0).

#include "platform/engine/component_registry.h"
#include "platform/engine/object.h"
#include "platform/tween/property_tween.h"
#include "platform/uikit/base_behaviour.h"

namespace keel::shell {

class TweenAnimationUtil : public uikit::BaseBehaviour {
public:
    engine::Handle<tween::PropertyTween> propertyTween;  // taken at start

    void DOPlay();
    void DOPause();
    // Restarts the tween; rest: from the current state, else from where it began.
    void DORest(bool rest);
    // Sets the duration to time seconds and restarts the tween from here.
    void putTempDuration(float time);
    float loadTempDuration();

    void Start() override;

    static void Reflect(engine::FieldTable<TweenAnimationUtil>& t);

private:
    // The component, taken now if Start has not come yet; nullptr (logged) when there is none.
    tween::PropertyTween* Target(const char* operation);
};

}  // namespace keel::shell
