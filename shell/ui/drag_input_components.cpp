// Registration of the drag and press input components under their layout names.
#include "shell/ui/drag_input_components.h"

#include "platform/engine/component_registry.h"
#include "shell/ui/repeat_press_event_trigger.h"
#include "shell/ui/ugui_for_drag.h"
#include "shell/ui/ui_drag_event.h"

namespace keel::shell {

void RegisterDragInputComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<UGUIForDrag>("UGUIForDrag");
    registry.Register<UIDragEvent>("UIDragEvent");
    registry.Register<util::RepeatPressEventTrigger>("RepeatPressEventTrigger");
}

}  // namespace keel::shell
