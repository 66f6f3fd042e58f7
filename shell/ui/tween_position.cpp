// TweenPosition: local-position tweens and the objects shown once a forward tween ends.
#include "shell/ui/tween_position.h"

#include "platform/tween/target_tweens.h"

namespace keel::shell {

// Tweens the local position, and pairs hiding the listed objects when a forward tween is built
// with showing them on its completion; a backward tween touches none of them.
tween::TweenerRef TweenPosition::TweenTo(engine::RectTransform& r, engine::Vec3 to) {
    return tween::TweenLocalMove(&r, to, duration);
}

TweenFamily::Callback TweenPosition::BeginForward() {
    if (onFinishOb.empty()) return {};
    for (const auto& ob : onFinishOb)
        if (engine::GameObject* go = ob.Get()) go->SetActive(false);
    // The list is copied, so a later edit of onFinishOb does not change which objects this
    // completion shows.
    return [objects = onFinishOb] {
        for (const auto& ob : objects)
            if (engine::GameObject* go = ob.Get()) go->SetActive(true);
    };
}

void TweenPosition::Reflect(engine::FieldTable<TweenPosition>& t) {
    ReflectTweenFamily(t);
    t.Field("onFinishOb", &TweenPosition::onFinishOb, engine::Save | engine::Clone | engine::Dump);
}

}  // namespace keel::shell
