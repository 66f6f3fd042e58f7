// Error conversion between C++ exceptions and Lua errors.
#include "platform/luahost/lua_error.h"

extern "C" {
#include <lauxlib.h>
}

#include "platform/engine/log.h"
#include "platform/luahost/host_internal.h"

namespace keel::luahost {

void ReportLuaError(const LuaError& error) {
    std::string text = error.message();
    if (!error.traceback().empty()) {
        text += '\n';
        text += error.traceback();
    }
    engine::Log::Error(text);
}

namespace detail {

// "bad argument #N to 'name' (detail)", with the name of the running C function. A property
// setter runs inside a bound class's __newindex, with the property name on the stack:
// "bad value for property 'name' (detail)".
void PushArgErrorMessage(lua_State* L, const ArgError& e) {
    lua_Debug ar;
    const char* name = nullptr;
    const char* property = nullptr;
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "nf", &ar)) {
        name = ar.name;
        const int key = PropertyNameIndex(lua_tocfunction(L, -1));
        lua_pop(L, 1);
        if (key > 0) property = lua_tostring(L, key);
    }
    luaL_where(L, 1);
    if (property)
        lua_pushfstring(L, "bad value for property '%s' (%s)", property, e.what());
    else
        lua_pushfstring(L, "bad argument #%d to '%s' (%s)", e.index(), name ? name : "?", e.what());
    lua_concat(L, 2);
}

void PushExceptionMessage(lua_State* L, const std::exception& e) {
    luaL_where(L, 1);
    lua_pushstring(L, e.what());
    lua_concat(L, 2);
}

int ErrorText(lua_State* L) {
    if (!lua_isstring(L, 1)) {
        if (!luaL_callmeta(L, 1, "__tostring") || !lua_isstring(L, -1))
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        lua_replace(L, 1);
    }
    lua_settop(L, 1);
    return 1;
}

int ReportScriptError(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    const char* traceback = lua_tostring(L, 2);
    ReportLuaError(LuaError(message ? message : "?", traceback ? traceback : ""));
    return 0;
}

int GuardCall(lua_State* L, lua_CFunction fn) { return RunGuarded(L, fn); }

}  // namespace detail
}  // namespace keel::luahost
