#pragma once
// RegisterController(L): the grid list for scripts: Controller (ReloadData, ReloadDataEx,
// JumpToDataIndex, the data-source operations GetNumberOfCells, GetCellViewSize, GetCellView,
// and the fields cellViewSize, scroller, cellViewPrefab, numberOfCellsPerRow), CellView (its
// rowCellViews as an array) and RowCellView (container). Called by the script host's Bind,
// after the recycling list's registration (CellView builds on UI.RowView). Main thread only.
//
//   -- Lua: GameObjectUtil.GetGridController(win, "Grid"):ReloadData(items, function(cell, item) end)

struct lua_State;

namespace keel::shell {

void RegisterController(lua_State* L);

}  // namespace keel::shell
