#pragma once
// The engine's script-visible types beyond the base classes every state has: scene objects and
// transforms, time, application, screen, preferences, input, resource bundles and their assets,
// audio sources.
//
//   luahost::LuaState lua;
//   luahost::RegisterEngineTypes(lua.L());
//   -- Lua: local go = Engine.GameObject.New("Hero"); go.transform.localPosition = {x = 1}
//
// The script host calls it once per state while it binds its classes; docs/scripting.md lists
// the names. Main thread only.

extern "C" {
#include <lua.h>
}

namespace keel::luahost {

void RegisterEngineTypes(lua_State* L);

}  // namespace keel::luahost
