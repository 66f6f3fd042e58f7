#pragma once
// The Lua binding of LuaConst: registers the global LuaConst with every field as a static
// property (LuaConst.zip = false). Called by the script host's Bind. Main thread only.

struct lua_State;

namespace keel::shell {

void RegisterLuaConst(lua_State* L);

}  // namespace keel::shell
