#pragma once
// CellView and RowCellView: the row template of the grid list and its cells. A CellView is a
// row of the recycling list holding `rowCellViews`, its cells from left to right; each
// RowCellView names its `container`, the object that holds the cell's UI and is shown only while
// the cell has an item. Both are set up in the window's layout and copied with the row.
//
//   CellView* row = controller->cellViewPrefab.Get();
//   engine::GameObject* first = row->rowCellViews[0]->container.Get();
//
// Main thread only; the references are weak (handles into the row's own hierarchy).

#include <vector>

#include "platform/engine/component_registry.h"
#include "platform/scroller/row_view.h"
#include "platform/uikit/base_behaviour.h"

namespace keel::shell {

class RowCellView : public uikit::BaseBehaviour {
public:
    static void Reflect(engine::FieldTable<RowCellView>& t);

    engine::Handle<engine::GameObject> container;
};

class CellView : public scroller::RowView {
public:
    static void Reflect(engine::FieldTable<CellView>& t);

    std::vector<engine::Handle<RowCellView>> rowCellViews;
};

}  // namespace keel::shell
