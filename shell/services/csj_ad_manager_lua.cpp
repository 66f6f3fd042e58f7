// CsjAdManager from Lua.
#include "shell/services/csj_ad_manager_lua.h"

#include "platform/luahost/luahost.h"
#include "shell/services/csj_ad_manager.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;

// Makes the ad manager reachable from Lua: the getter pushes the single instance, creating it on
// first access, and the table that registration hands to the Lua host pairs script names with C++
// methods.
int CsjAdManager_get_instance(lua_State* L) {
    PushObject(L, CsjAdManager::instance());
    return 1;
}

// The quoted names are what scripts call, so they have to stay the same when a C++ method is
// renamed.
constexpr Member MEMBERS[] = {
    KEEL_LUA_STATIC_GET(CsjAdManager, instance),
    BoundMethod<&CsjAdManager::Init>("Init"),
    BoundMethod<&CsjAdManager::LoadRewardAd>("LoadRewardAd"),
    BoundMethod<&CsjAdManager::getRewardedAddIsLoaded>("getRewardedAddIsLoaded"),
    BoundMethod<&CsjAdManager::ShowRewardAd>("ShowRewardAd"),
    BoundMethod<&CsjAdManager::DisposeAds>("DisposeAds"),
};

}  // namespace

void RegisterCsjAdManager(lua_State* L) {
    RegisterClass<CsjAdManager, engine::ScriptComponent>(L, "CsjAdManager", MEMBERS);
}

}  // namespace keel::shell
