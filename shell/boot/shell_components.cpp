// The shell's layout-visible component types.
#include "shell/boot/shell_components.h"

#include "platform/skeleton/skeleton_components.h"
#include "platform/engine/component_registry.h"
#include "platform/uikit/uikit_components.h"
#include "shell/boot/log_cat.h"
#include "shell/media/video_player_view.h"
#include "shell/resource/offline_data.h"
#include "shell/script/grid_list_components.h"
#include "shell/ui/drag_input_components.h"
#include "shell/ui/tween_components.h"
#include "shell/ui/visual_effect_components.h"

namespace keel::shell {

void RegisterShellComponents() {
    RegisterOfflineData();
    uikit::RegisterUikitComponents();
    skeleton::RegisterSkeletonComponents();
    RegisterDragInputComponents();
    engine::ComponentRegistry::Instance().Register<LogCat>("LogCat");
    RegisterGridListComponents();
    RegisterMediaComponents();
    RegisterTweenComponents();
    RegisterVisualEffectComponents();
}

}  // namespace keel::shell
