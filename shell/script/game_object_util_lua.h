#pragma once
// The Lua binding of GameObjectUtil: its static operations under the global GameObjectUtil, the
// overloads that share a name told apart by the kind of their first argument (scene object or
// transform) and, for Destroy, by the argument count. Lists come back as Lua arrays. Called by
// the script host's Bind. Main thread only.

struct lua_State;

namespace keel::shell {

void RegisterGameObjectUtil(lua_State* L);

}  // namespace keel::shell
