// Registration of the visual effect components under their layout names.
#include "shell/ui/visual_effect_components.h"

#include "platform/engine/component_registry.h"
#include "shell/ui/canvas_adapter.h"
#include "shell/ui/click_effect.h"
#include "shell/ui/gradient_text.h"
#include "shell/ui/mesh_test.h"
#include "shell/ui/ugui_particle_mask.h"
#include "shell/ui/under_line.h"

namespace keel::shell {

void RegisterVisualEffectComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<GradientText>("GradientText");
    registry.Register<UnderLine>("UnderLine");
    registry.Register<ClickEffect>("ClickEffect");
    registry.Register<UGUIParticleMask>("UGUIParticleMask");
    registry.Register<MeshTest>("MeshTest");
    registry.Register<util::CanvasAdapter>("CanvasAdapter");
}

}  // namespace keel::shell
