#pragma once
// RegisterScrollerLua(L): the recycling list for scripts: UI.ScrollList (Reload, JumpToRow,
// scroll positions, the rows in view, onScrolled), its enums UI.ScrollList.Axis and
// UI.ScrollList.JumpKind, and UI.RowView.
//
//   -- Lua: list:JumpToRow(40, 0.5, 0, true, UI.ScrollList.JumpKind.EaseOut, 0.4)
//
// Main thread, once per state, after RegisterUikitLua (the classes build on UI.BaseBehaviour
// and onScrolled is a UI.EventListFloat).

struct lua_State;

namespace keel::scroller {

void RegisterScrollerLua(lua_State* L);

}  // namespace keel::scroller
