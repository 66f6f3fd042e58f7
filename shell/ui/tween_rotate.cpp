// TweenRotate: local-rotation tweens, the shortest way.
#include "shell/ui/tween_rotate.h"

#include "platform/tween/target_tweens.h"

namespace keel::shell {

tween::TweenerRef TweenRotate::TweenTo(engine::RectTransform& r, engine::Vec3 to) {
    return tween::TweenLocalRotate(&r, to, duration, tween::RotateMode::Fast);
}

}  // namespace keel::shell
