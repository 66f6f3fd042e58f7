#pragma once
// The Lua binding of UIManager: UIManager.instance, Canvas, CanvasScaler, CreateWindow(name,
// layer?) and AddPerfabToLayer(obj, layer). Called by the script host's Bind. Main thread only.

struct lua_State;

namespace keel::shell {

void RegisterUIManager(lua_State* L);

}  // namespace keel::shell
