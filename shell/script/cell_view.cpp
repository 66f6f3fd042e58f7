// Reflection tables of the grid list's row and cell.
#include "shell/script/cell_view.h"

namespace keel::shell {

void RowCellView::Reflect(engine::FieldTable<RowCellView>& t) {
    using namespace engine;
    t.Field("container", &RowCellView::container, Save | Clone | Dump | Script);
}

void CellView::Reflect(engine::FieldTable<CellView>& t) {
    using namespace engine;
    t.Base<scroller::RowView>();
    t.Field("rowCellViews", &CellView::rowCellViews, Save | Clone | Dump);
}

}  // namespace keel::shell
