#pragma once
// RegisterTweenComponentsLua(L): the globals `TweenColor`, `TweenPosition`, `TweenRotate`,
// `TweenScale`, `UGUIDoScale` and `TweenAnimationUtil` with their fields and operations, and the
// library's `Tween.PropertyTween`, as scripts see them.
//
//   RegisterTweenComponentsLua(lua.L());
//   -- Lua: panel:GetComponent("TweenScale"):PlayBackAnim(function() ui:Close() end)
//
// Main thread, once per state, after the UI toolkit's types and the tween types.

struct lua_State;

namespace keel::shell {

void RegisterTweenComponentsLua(lua_State* L);

}  // namespace keel::shell
