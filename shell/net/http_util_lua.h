#pragma once
// The Lua binding of HttpUtil: registers the global HttpUtil (HttpUtil.Instance, read and write;
// sendRequest and sendGet, whose callbacks may be nil; the static SendPost, which raises a Lua
// error when the exchange fails). Called by the script host's Bind. Main thread only.
//
//   RegisterHttpUtil(lua.L());
//   -- Lua: HttpUtil.Instance:sendGet(url, function(bytes) ... end, function(err) ... end)

struct lua_State;

namespace keel::shell {

void RegisterHttpUtil(lua_State* L);

}  // namespace keel::shell
