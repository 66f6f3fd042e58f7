// Util's channel-SDK entry points from Lua.
#include "shell/services/util_channel_lua.h"

#include "platform/luahost/luahost.h"
#include "shell/services/util_channel.h"
#include "shell/update/util_lua.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;

// Gathers two static functions of UtilChannel into one member table and adds it to Util's Lua
// members through RegisterUtilMembers, under the same names as in C++.
constexpr Member MEMBERS[] = {
    BoundFunction<&UtilChannel::quickSDKOper>("quickSDKOper"),
    BoundFunction<&UtilChannel::checkIsHaveExitDialog>("checkIsHaveExitDialog"),
};

}  // namespace

void RegisterUtilChannel(lua_State* L) {
    RegisterUtilMembers(L, MEMBERS);
}

}  // namespace keel::shell
