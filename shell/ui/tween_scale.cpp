// TweenScale: local-scale tweens.
#include "shell/ui/tween_scale.h"

#include "platform/tween/target_tweens.h"

namespace keel::shell {

// Scales the rect transform to whichever end value TweenFamily asks for.
tween::TweenerRef TweenScale::TweenTo(engine::RectTransform& r, engine::Vec3 to) {
    // The tween:: prefix is needed: inside this class, plain TweenScale names the class.
    return tween::TweenScale(&r, to, duration);
}

}  // namespace keel::shell
