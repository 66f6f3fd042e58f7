#pragma once
// RegisterPropertyTweenLua(L): the layout-configured tween component as scripts see it,
// `Tween.PropertyTween`: its fields as properties (property, toVector, duration, ease, loops ...)
// and Play(), Pause(), Restart(fromHere), IsPlaying(); and the enum `Tween.TweenedProperty`.
//
//   RegisterPropertyTweenLua(L);
//   -- Lua: local t = go:GetComponent("PropertyTween"); t.duration = 0.5; t:Restart(true)
//
// Main thread, once per state, after the engine's types (Engine.ScriptComponent).

struct lua_State;

namespace keel::tween {

void RegisterPropertyTweenLua(lua_State* L);

}  // namespace keel::tween
