#pragma once
// Controller: the grid list for scripts. It is the data source of a recycling ScrollList: it
// holds the scripts' items, shows them in rows of numberOfCellsPerRow cells made from the row
// template cellViewPrefab, and hands every cell that has an item to the script's fill function
// as initFunc(container, item).
//
//   controller->ReloadData(items, fill);   // rows rebuilt from the start
//   controller->JumpToDataIndex(990);      // jumps to row 1000 - 990
//
// Missing parts (the list, the row template, a row's cells or a cell's container) and a
// non-positive numberOfCellsPerRow throw std::runtime_error, a script error for the caller; a
// Lua error in initFunc is logged and thrown on (luahost::LuaError). Main thread only. The
// component owns its item and function references.

#include <memory>
#include <vector>

#include "platform/luahost/lua_ref.h"
#include "platform/scroller/scroll_list.h"
#include "shell/script/cell_view.h"

namespace keel::shell {

class Controller : public uikit::BaseBehaviour, public ::keel::scroller::ScrollListSource {
public:
    using Item = std::shared_ptr<luahost::LuaRef>;
    using ScrollList = ::keel::scroller::ScrollList;

    static void Reflect(engine::FieldTable<Controller>& t);

    std::vector<Item> _data;
    std::shared_ptr<luahost::LuaFunction> luaFunc;
    float cellViewSize = 100;
    engine::Handle<ScrollList> scroller;
    engine::Handle<CellView> cellViewPrefab;
    int32_t numberOfCellsPerRow = 1;

    // Makes itself the list's data source.
    void Start() override;
    void OnDestroy() override;

    void ReloadData(std::vector<Item> datas, std::shared_ptr<luahost::LuaFunction> initFunc);
    // The same end state, reached by overwriting, appending and trimming the items in place.
    void ReloadDataEx(std::vector<Item> datas, std::shared_ptr<luahost::LuaFunction> initFunc);
    void JumpToDataIndex(int dataIndex);

    // The data-source operations, by row.
    int GetNumberOfCells(ScrollList* scroller);
    float GetCellViewSize(ScrollList* scroller, int dataIndex);
    CellView* GetCellView(ScrollList* scroller, int dataIndex, int cellIndex);

    int RowCount(ScrollList& list) override { return GetNumberOfCells(&list); }
    float RowSize(ScrollList& list, int row) override { return GetCellViewSize(&list, row); }
    ::keel::scroller::RowView* RowViewFor(ScrollList& list, int row) override {
        return GetCellView(&list, row, row);
    }

private:
    // The list, with this as its source; throws without one.
    ScrollList& Attached();
    int CellsPerRow() const;
};

}  // namespace keel::shell
