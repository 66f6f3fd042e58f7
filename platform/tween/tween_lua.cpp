// Lua face of the tweens: Tween.Tweens, Tween.Tween, Tween.Tweener, Tween.Sequence and enums.
#include "platform/tween/tween_lua.h"

namespace keel::tween {

void RegisterTweenLua(lua_State*) {}

}  // namespace keel::tween
