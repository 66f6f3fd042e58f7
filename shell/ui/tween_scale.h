#pragma once
// TweenScale: the family member that animates the local scale of the element's rect
// transform. Values default to (1, 1, 1); disabling sets the scale to (1, 1, 1).
//
//   auto* pop = panel->AddComponent<TweenScale>();  pop->startValue = {0.8f, 0.8f, 1};
//
// Main thread only; see TweenFamily.

#include "shell/ui/tween_family.h"

namespace keel::shell {

class TweenScale : public RectTweenFamily {
public:
    TweenScale() { startValue = endValue = {1, 1, 1}; }

    static void Reflect(engine::FieldTable<TweenScale>& t) { ReflectTweenFamily(t); }

protected:
    void Set(engine::RectTransform& r, engine::Vec3 value) override { r.setLocalScale(value); }
    tween::TweenerRef TweenTo(engine::RectTransform& r, engine::Vec3 to) override;
    std::optional<engine::Vec3> resetValue() const override { return engine::Vec3{1, 1, 1}; }
};

}  // namespace keel::shell
