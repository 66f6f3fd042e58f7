// Registration of the tween components under their layout names.
#include "shell/ui/tween_components.h"

#include "platform/engine/component_registry.h"
#include "platform/tween/property_tween.h"
#include "shell/ui/tween_animation_util.h"
#include "shell/ui/tween_color.h"
#include "shell/ui/tween_position.h"
#include "shell/ui/tween_rotate.h"
#include "shell/ui/tween_scale.h"
#include "shell/ui/ugui_do_scale.h"

namespace keel::shell {

// Enters the tween components in the shared component registry, the library's PropertyTween first
// and then the shell's own. The strings are the type names that layouts use, so renaming one
// breaks each layout that still has the old name, even if the C++ class is unchanged.
void RegisterTweenComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    tween::RegisterPropertyTween();
    registry.Register<TweenColor>("TweenColor");
    registry.Register<TweenPosition>("TweenPosition");
    registry.Register<TweenRotate>("TweenRotate");
    registry.Register<TweenScale>("TweenScale");
    registry.Register<UGUIDoScale>("UGUIDoScale");
    registry.Register<TweenAnimationUtil>("TweenAnimationUtil");
}

}  // namespace keel::shell
