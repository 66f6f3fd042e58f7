#pragma once
// RegisterUikitLua(L): makes the UI toolkit's types visible to scripts under UI. (canvas,
// graphics, image, outline, masks, pointer events, event system) and the engine's Engine.Camera
// and Engine.Screen.
//
//   RegisterUikitLua(lua.L());   -- then in Lua: UI.Image, Engine.Screen.width
//
// Main thread, once per Lua state, after the engine's own types are registered.

struct lua_State;

namespace keel::uikit {

void RegisterUikitLua(lua_State* L);

}  // namespace keel::uikit
