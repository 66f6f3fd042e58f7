#pragma once
// RegisterDragInputLua(L): the drag and press input components as scripts see them: the globals
// `UGUIForDrag` and `UIDragEvent`, and `util.RepeatPressEventTrigger`.
//
//   RegisterDragInputLua(lua.L());
//   -- Lua: local ev = UIDragEvent.Get(item); ev.OnDrags = function(go, delta) ... end
//
// Main thread, once per state, after the UI toolkit's types (UI.BaseBehaviour, UI.EventList)
// are registered.

struct lua_State;

namespace keel::shell {

void RegisterDragInputLua(lua_State* L);

}  // namespace keel::shell
