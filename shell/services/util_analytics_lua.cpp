// Util's analytics wrappers from Lua.
#include "shell/services/util_analytics_lua.h"

#include "platform/luahost/luahost.h"
#include "shell/services/util_analytics.h"
#include "shell/update/util_lua.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;
using U = UtilAnalytics;

// Lists the analytics functions under the names scripts use and adds them to the members of Util.
// They are static functions bound without an object, so Lua calls them with a dot and passes just
// the listed arguments.
constexpr Member MEMBERS[] = {
    BoundFunction<&U::onTalkingDataPageBegin>("onTalkingDataPageBegin"),
    BoundFunction<&U::onTalkingDataPageEnd>("onTalkingDataPageEnd"),
    BoundFunction<&U::onTalkingDataRegister>("onTalkingDataRegister"),
    BoundFunction<&U::onTalkingDataLogin>("onTalkingDataLogin"),
    BoundFunction<&U::onTalkingDataDopay>("onTalkingDataDopay"),
    BoundFunction<&U::onTalkingDataLevelPass>("onTalkingDataLevelPass"),
    BoundFunction<&U::onTalkingDataGuideInfo>("onTalkingDataGuideInfo"),
    BoundFunction<&U::initAntiAddiction>("initAntiAddiction"),
    BoundFunction<&U::openAntiAddiction>("openAntiAddiction"),
};

}  // namespace

// Goes through RegisterUtilMembers instead of registering a class, which is why scripts find these
// functions on Util and not under a name of their own.
void RegisterUtilAnalytics(lua_State* L) {
    RegisterUtilMembers(L, MEMBERS);
}

}  // namespace keel::shell
