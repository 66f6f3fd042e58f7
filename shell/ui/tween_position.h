#pragma once
// TweenPosition: the family member that animates the local position of the element's rect
// transform. The objects in onFinishOb are deactivated while a forward tween plays and
// activated again when it completes (before a script callback given to PlayForaward).
//
//   auto* slide = panel->AddComponent<TweenPosition>();  slide->startValue = {0, -200, 0};
//   slide->onFinishOb = {closeButton};   // shows once the panel has slid in
//
// Main thread only; see TweenFamily.

#include <vector>

#include "platform/engine/game_object.h"
#include "shell/ui/tween_family.h"

namespace keel::shell {

class TweenPosition : public RectTweenFamily {
public:
    std::vector<engine::Handle<engine::GameObject>> onFinishOb;

    static void Reflect(engine::FieldTable<TweenPosition>& t);

protected:
    void Set(engine::RectTransform& r, engine::Vec3 value) override { r.setLocalPosition(value); }
    tween::TweenerRef TweenTo(engine::RectTransform& r, engine::Vec3 to) override;
    std::optional<engine::Vec3> resetValue() const override { return std::nullopt; }
    Callback BeginForward() override;
};

}  // namespace keel::shell
