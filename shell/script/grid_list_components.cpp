// Registration of the grid list's components under their layout names.
#include "shell/script/grid_list_components.h"

#include "platform/scroller/scroller_components.h"
#include "shell/script/controller.h"

namespace keel::shell {

void RegisterGridListComponents() {
    scroller::RegisterScrollerComponents();
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Instance();
    registry.Register<RowCellView>("RowCellView");
    registry.Register<CellView>("CellView");
    registry.Register<Controller>("Controller");
}

}  // namespace keel::shell
