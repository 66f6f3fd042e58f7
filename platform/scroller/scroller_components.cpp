// Registration of the recycling list's components.
#include "platform/scroller/scroller_components.h"

#include "platform/scroller/scroll_list.h"

namespace keel::scroller {

void RegisterScrollerComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Instance();
    registry.Register<RowView>("RowView");
    registry.Register<ScrollList>("ScrollList");
}

}  // namespace keel::scroller
