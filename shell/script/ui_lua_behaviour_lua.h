#pragma once
// The Lua binding of UILuaBehaviour: the control bindings (AddButtonClick, AddRepeatButtonEvent,
// AddToggleValueChanged, AddInputValueChanged, AddInputEndEdit, AddSliderValueChange, AddEndDrag,
// AddNumberAnimation), RemoveClick, RemoveToggleValueChanged, ClearClick, ClearToggle,
// SimulateButtonClick and isInit. Called by the script host's Bind. Main thread only.

struct lua_State;

namespace keel::shell {

void RegisterUILuaBehaviour(lua_State* L);

}  // namespace keel::shell
