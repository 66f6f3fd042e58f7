#pragma once
// The Lua binding of CsjAdManager: CsjAdManager.instance and the methods Init,
// LoadRewardAd(slotId, userId), getRewardedAddIsLoaded, ShowRewardAd and DisposeAds. Called by
// the script host's Bind. Main thread only.
//
//   RegisterCsjAdManager(lua.L());   -- Lua: CsjAdManager.instance:LoadRewardAd(9001, 42)

struct lua_State;

namespace keel::shell {

void RegisterCsjAdManager(lua_State* L);

}  // namespace keel::shell
