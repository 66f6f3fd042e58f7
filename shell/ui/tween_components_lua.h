#pragma once
// RegisterTweenComponentsLua(L): the tween components as scripts see them: the globals
// `TweenColor`, `TweenPosition`, `TweenRotate`, `TweenScale` (PlayForaward(func),
// PlayBackAnim(func), their fields and `tw`), `UGUIDoScale` (ShowAnim, updateInfo, `quence`)
// and `TweenAnimationUtil` (DOPlay, DOPause, DORest, putTempDuration, loadTempDuration), and
// the library's `Tween.PropertyTween`.
//
//   RegisterTweenComponentsLua(lua.L());
//   -- Lua: panel:GetComponent("TweenScale"):PlayBackAnim(function() ui:Close() end)
//
// Main thread, once per state, after the UI toolkit's types (UI.BaseBehaviour) and the tween
// types (Tween.Tween, Tween.Sequence).

struct lua_State;

namespace keel::shell {

void RegisterTweenComponentsLua(lua_State* L);

}  // namespace keel::shell
