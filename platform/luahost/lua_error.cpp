// Error conversion between C++ exceptions and Lua errors.
#include "platform/luahost/lua_error.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
}

#include "platform/engine/log.h"
#include "platform/luahost/host_internal.h"

namespace keel::luahost {

void ReportLuaError(const LuaError& error) {
    std::string text = error.message();
    if (!error.traceback().empty()) text += "\n" + error.traceback();
    engine::Log::Error(text);
}

namespace detail {
namespace {

// "bad argument #N to 'name' (detail)", with the name of the running C function. A property
// setter runs inside __newindex with the property name last on the stack (keyIndex):
// "bad value for property 'name' (detail)".
void PushArgMessage(lua_State* L, const ArgError& e, int keyIndex) {
    lua_Debug ar;
    const char* name = nullptr;
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar)) name = ar.name;
    const char* property = name && std::strcmp(name, "__newindex") == 0 && keyIndex > 0
                               ? lua_tostring(L, keyIndex)
                               : nullptr;
    luaL_where(L, 1);
    if (property)
        lua_pushfstring(L, "bad value for property '%s' (%s)", property, e.what());
    else
        lua_pushfstring(L, "bad argument #%d to '%s' (%s)", e.index(), name ? name : "?", e.what());
    lua_concat(L, 2);
}

}  // namespace

int ReportScriptError(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    const char* traceback = lua_tostring(L, 2);
    ReportLuaError(LuaError(message ? message : "?", traceback ? traceback : ""));
    return 0;
}

int GuardCall(lua_State* L, lua_CFunction fn) {
    int top = lua_gettop(L);
    {
        try {
            return fn(L);
        } catch (const ArgError& e) {
            PushArgMessage(L, e, top);
        } catch (const std::exception& e) {
            luaL_where(L, 1);
            lua_pushstring(L, e.what());
            lua_concat(L, 2);
        }
        // Anything else (a Lua error unwinding through us) goes on unchanged.
    }
    return lua_error(L);
}

}  // namespace detail
}  // namespace keel::luahost
