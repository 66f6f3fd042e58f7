// Controller, CellView and RowCellView from Lua. Item lists are the sequence part of a table
// (from index 1 to the first nil); items keep their Lua identity.
#include "shell/script/controller_lua.h"

#include "platform/luahost/luahost.h"
#include "platform/luahost/reflected_properties.h"
#include "shell/script/controller.h"
#include "shell/script/grid_list_components.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;
using ScrollList = Controller::ScrollList;

// Raw reads bypass metamethods, so a table that supplies its entries through __index counts as
// empty here. The type check comes before the vector exists; a wrong argument raises its error
// with nothing built yet. {a, b, nil, d} gives two items, and {} gives none, which is a valid
// list.
std::vector<Controller::Item> CheckItems(lua_State* L, int index) {
    luaL_checktype(L, index, LUA_TTABLE);
    std::vector<Controller::Item> items;
    for (int i = 1;; ++i) {
        lua_rawgeti(L, index, i);
        if (lua_isnil(L, -1)) {
            // The nil that ends the sequence is popped too, so the stack leaves here as it came
            // and the callers' argument positions stay valid.
            lua_pop(L, 1);
            return items;
        }
        // The reference has to be taken while the value is still on the stack, before the pop
        // below. A value that occurs twice in the table gets two separate references.
        items.push_back(std::make_shared<LuaRef>(L, -1));
        lua_pop(L, 1);
    }
}

// c:ReloadData(datas, initFunc), c:ReloadDataEx(datas, initFunc)
int Controller_ReloadData(lua_State* L) {
    Controller* c = CheckObject<Controller>(L, 1);
    // The table is turned into a vector for this call, so later changes to the Lua table's slots
    // do not reach the controller; a script has to reload to show them.
    c->ReloadData(CheckItems(L, 2), Check<std::shared_ptr<LuaFunction>>(L, 3));
    return 0;
}
int Controller_ReloadDataEx(lua_State* L) {
    Controller* c = CheckObject<Controller>(L, 1);
    c->ReloadDataEx(CheckItems(L, 2), Check<std::shared_ptr<LuaFunction>>(L, 3));
    return 0;
}
// c:GetNumberOfCells(scroller), c:GetCellViewSize(scroller, dataIndex),
// c:GetCellView(scroller, dataIndex, cellIndex): the list may be nil
int Controller_GetNumberOfCells(lua_State* L) {
    return Push(L, CheckObject<Controller>(L, 1)->GetNumberOfCells(ToObject<ScrollList>(L, 2)));
}
int Controller_GetCellViewSize(lua_State* L) {
    Controller* c = CheckObject<Controller>(L, 1);
    return Push(L, c->GetCellViewSize(ToObject<ScrollList>(L, 2), Check<int>(L, 3)));
}
int Controller_GetCellView(lua_State* L) {
    Controller* c = CheckObject<Controller>(L, 1);
    return Push(L, c->GetCellView(ToObject<ScrollList>(L, 2), Check<int>(L, 3), Check<int>(L, 4)));
}

// JumpToDataIndex takes one plain int and can be bound directly. The reload methods need
// hand-written wrappers for the table conversion, and the data-source ones because their list
// argument may be nil.
constexpr Member CONTROLLER[] = {
    KEEL_LUA_METHOD(Controller, ReloadData),
    KEEL_LUA_METHOD(Controller, ReloadDataEx),
    BoundMethod<&Controller::JumpToDataIndex>("JumpToDataIndex"),
    KEEL_LUA_METHOD(Controller, GetNumberOfCells),
    KEEL_LUA_METHOD(Controller, GetCellViewSize),
    KEEL_LUA_METHOD(Controller, GetCellView),
};

// row.rowCellViews -> array of RowCellView (nil where a cell is gone)
int CellView_get_rowCellViews(lua_State* L) {
    const CellView* row = CheckObject<CellView>(L, 1);
    // A new table is built on each read, so a script that changes it does not change the row.
    lua_createtable(L, static_cast<int>(row->rowCellViews.size()), 0);
    for (size_t i = 0; i < row->rowCellViews.size(); ++i) {
        PushObject(L, row->rowCellViews[i].Get());
        // Vector index 0 becomes Lua index 1. A cell that is gone leaves a hole, so scripts should
        // not rely on the # operator for the cell count.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}
constexpr Member CELL_VIEW[] = {KEEL_LUA_GET(CellView, rowCellViews)};

}  // namespace

// CONTROLLER lists methods only and RowCellView passes no member table at all: their fields reach
// Lua through reflection. CellView passes a table because rowCellViews needs the array conversion
// above.
void RegisterController(lua_State* L) {
    RegisterGridListComponents();
    RegisterReflectedClass<RowCellView, uikit::BaseBehaviour>(L, "RowCellView");
    RegisterReflectedClass<CellView, scroller::RowView>(L, "CellView", CELL_VIEW);
    RegisterReflectedClass<Controller, uikit::BaseBehaviour>(L, "Controller", CONTROLLER);
}

}  // namespace keel::shell
