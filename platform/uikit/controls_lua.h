#pragma once
// RegisterControlsLua(L): the controls for scripts: UI.Selectable, UI.Button, UI.Toggle,
// UI.ToggleGroup, UI.InputField (with UI.InputField.ContentType and its validation delegate),
// UI.Slider, UI.ScrollBar, UI.ScrollView, and their event lists (AddListener with a Lua
// function, RemoveListener, RemoveAllListeners, Invoke). RegisterUikitLua calls it.
//
//   -- Lua: button.onClick:AddListener(function() print("pressed") end)
//
// Main thread, once per Lua state, after the UI toolkit's graphics are registered.

struct lua_State;

namespace keel::uikit {

void RegisterControlsLua(lua_State* L);

}  // namespace keel::uikit
