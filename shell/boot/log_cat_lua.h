#pragma once
// RegisterLogCat(L): the log console as scripts see it, the global `LogCat`: LogCat.Init(),
// and on a console its m_showLog (read and written) and m_logStr (read).
//
//   RegisterLogCat(lua.L());
//   -- Lua: local console = LogCat.Init(); console.m_showLog = true
//
// Main thread, once per state, after the engine's types are registered.

struct lua_State;

namespace keel::shell {

void RegisterLogCat(lua_State* L);

}  // namespace keel::shell
