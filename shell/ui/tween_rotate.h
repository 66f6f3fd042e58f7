#pragma once
// TweenRotate: the family member that animates the local rotation of the element's rect
// transform, as Euler angles in degrees turned the shortest way. Disabling sets the rotation
// to zero (then completing the tween sets endValue).
//
//   auto* tilt = badge->AddComponent<TweenRotate>();  tilt->endValue = {0, 0, 15};
//
// Main thread only; see TweenFamily.

#include "shell/ui/tween_family.h"

namespace keel::shell {

class TweenRotate : public RectTweenFamily {
public:
    static void Reflect(engine::FieldTable<TweenRotate>& t) { ReflectTweenFamily(t); }

protected:
    void Set(engine::RectTransform& r, engine::Vec3 value) override {
        r.setLocalEulerAngles(value);
    }
    tween::TweenerRef TweenTo(engine::RectTransform& r, engine::Vec3 to) override;
    std::optional<engine::Vec3> resetValue() const override { return engine::Vec3{0, 0, 0}; }
};

}  // namespace keel::shell
