// The script logger: print and the Log table, both writing to the engine log.
#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "platform/engine/log.h"
#include "platform/luahost/class_binding.h"
#include "platform/luahost/host_internal.h"

namespace keel::luahost::detail {
namespace {

// The arguments as text joined by tabs, as print writes them.
std::string JoinArgs(lua_State* L) {
    std::string text;
    int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        if (i > 1) text += '\t';
        if (s) text.append(s, len);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return text;
}

int Log_Info(lua_State* L) {
    engine::Log::Info(JoinArgs(L));
    return 0;
}

int Log_Warning(lua_State* L) {
    engine::Log::Warning(JoinArgs(L));
    return 0;
}

// An error line carries the script's traceback.
int Log_Error(lua_State* L) {
    std::string text = JoinArgs(L);
    luaL_traceback(L, L, nullptr, 1);
    text += "\n";
    text += lua_tostring(L, -1);
    lua_pop(L, 1);
    engine::Log::Error(text);
    return 0;
}

constexpr Member LOG[] = {
    KEEL_LUA_FUNCTION(Log, Info),
    KEEL_LUA_FUNCTION(Log, Warning),
    KEEL_LUA_FUNCTION(Log, Error),
};

}  // namespace

void RegisterLogger(lua_State* L) {
    RegisterFunctions(L, "Log", LOG);
    lua_pushcfunction(L, &Guard<&Log_Info>);
    lua_setglobal(L, "print");
}

}  // namespace keel::luahost::detail
