// LogCat from Lua.
#include "shell/boot/log_cat_lua.h"

#include "platform/luahost/luahost.h"
#include "shell/boot/log_cat.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;

constexpr Member MEMBERS[] = {
    BoundFunction<&LogCat::Init>("Init"),
    BoundGet<&LogCat::m_showLog>("m_showLog"),
    BoundSet<&LogCat::m_showLog>("m_showLog"),
    BoundGet<&LogCat::LogText>("m_logStr"),
};

}  // namespace

void RegisterLogCat(lua_State* L) {
    RegisterClass<LogCat, engine::ScriptComponent>(L, "LogCat", MEMBERS);
}

}  // namespace keel::shell
