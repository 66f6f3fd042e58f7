#pragma once
// RegisterVisualEffectsLua(L): the visual effect components as scripts see them: the globals
// `GradientText`, `UnderLine`, `ClickEffect`, `UGUIParticleMask`, `MeshTest`, and
// `util.CanvasAdapter`, with their layout fields as properties.
//
//   RegisterVisualEffectsLua(lua.L());
//   -- Lua: go:GetComponent("UGUIParticleMask"):Init(true)
//
// Main thread, once per state, after the UI toolkit's types (UI.BaseBehaviour, UI.MeshEffect).

struct lua_State;

namespace keel::shell {

void RegisterVisualEffectsLua(lua_State* L);

}  // namespace keel::shell
