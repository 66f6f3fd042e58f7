#pragma once
// The tween types scripts see: Tween.Tweens, Tween.Tween, Tween.Tweener, Tween.Sequence and the
// enums Tween.Ease, Tween.LoopType, Tween.RotateMode, Tween.PathType, Tween.PathMode. Lua
// functions are taken wherever a callback, getter or setter is.
//
//   RegisterTweenLua(L);   -- once per state, where the host binds its classes
//   -- Lua: Tween.Tweens.ToFloat(get, set, 1, 0.5):SetEase(Tween.Ease.Linear):OnComplete(f)
//
// Main thread only; tweens made from Lua are shared between Lua and the driver.

extern "C" {
#include <lua.h>
}

namespace keel::tween {

void RegisterTweenLua(lua_State* L);

}  // namespace keel::tween
