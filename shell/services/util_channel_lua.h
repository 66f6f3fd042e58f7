#pragma once
// The Lua face of Util's channel-SDK entry points: Util.quickSDKOper(operType, data, dataEx)
// (operType required; data and dataEx texts or nil) and Util.checkIsHaveExitDialog(). Called by
// the script host's Bind. Main thread only.
//
//   RegisterUtilChannel(lua.L());   -- Lua: Util.quickSDKOper("login", "", "")

struct lua_State;

namespace keel::shell {

void RegisterUtilChannel(lua_State* L);

}  // namespace keel::shell
