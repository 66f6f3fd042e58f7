// Registration of the native Lua modules, in the order scripts rely on.
#include "platform/luamods/luamods.h"

#include <stdexcept>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>

// Debian's static module libraries (lua-lpeg-dev, lua-cjson-dev, lua-socket-dev).
int luaopen_lpeg(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

#include "platform/luamods/pb_module.h"
#include "platform/luamods/struct_module.h"

namespace keel::luamods {
namespace {

// package.loaded[name] = opener()
void OpenInto(lua_State* L, int loaded, const char* name, lua_CFunction opener) {
    lua_pushcfunction(L, opener);
    lua_call(L, 0, 1);
    lua_setfield(L, loaded, name);
}

void Preload(lua_State* L, int preload, const char* name, lua_CFunction opener) {
    lua_pushcfunction(L, opener);
    lua_setfield(L, preload, name);
}

// Runs protected (lua_cpcall), so an opener's error cannot escape as a panic. Argument 1: a
// light userdata, non-null to open the socket modules.
int OpenAll(lua_State* L) {
    bool openLuaSocket = lua_touserdata(L, 1) != nullptr;
    PreloadPbModules(L);

    lua_pushcfunction(L, &luaopen_struct);
    lua_call(L, 0, 0);
    lua_pushcfunction(L, &luaopen_lpeg);
    lua_call(L, 0, 0);

    lua_getglobal(L, "package");
    int package = lua_gettop(L);
    lua_getfield(L, package, "loaded");
    int loaded = lua_gettop(L);
    OpenInto(L, loaded, "cjson", &luaopen_cjson);
    OpenInto(L, loaded, "cjson.safe", &luaopen_cjson_safe);

    if (openLuaSocket) {
        lua_getfield(L, package, "preload");
        int preload = lua_gettop(L);
        Preload(L, preload, "socket.l", &luaopen_socket_core);
        Preload(L, preload, "socket.core", &luaopen_socket_core);
        Preload(L, preload, "mime.core", &luaopen_mime_core);
    }
    return 0;
}

}  // namespace

void OpenLibs(lua_State* L, bool openLuaSocket) {
    static int on = 1;
    int top = lua_gettop(L);
    if (lua_cpcall(L, &OpenAll, openLuaSocket ? &on : nullptr) != 0) {
        std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "unknown error";
        lua_settop(L, top);
        throw std::runtime_error("cannot open the native Lua modules: " + message);
    }
    lua_settop(L, top);
}

}  // namespace keel::luamods
