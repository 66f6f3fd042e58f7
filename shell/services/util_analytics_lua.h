#pragma once
// The Lua face of Util's analytics wrappers: Util.onTalkingDataPageBegin, onTalkingDataPageEnd,
// onTalkingDataRegister, onTalkingDataLogin, onTalkingDataDopay, onTalkingDataLevelPass,
// onTalkingDataGuideInfo, initAntiAddiction and openAntiAddiction. Called by the script host's
// Bind. Main thread only.
//
//   RegisterUtilAnalytics(lua.L());   -- Lua: Util.onTalkingDataDopay("player7", "order-1", 600)

struct lua_State;

namespace keel::shell {

void RegisterUtilAnalytics(lua_State* L);

}  // namespace keel::shell
