// The pieces pb.buffer and pb.slice share: telling their userdata apart and registering their
// metatables.
#include "platform/luamods/pb_bytes.h"

#include <lua.hpp>

namespace keel::luamods {

void* PbTestUserdata(lua_State* L, int idx, const char* metaName) {
    void* p = lua_touserdata(L, idx);
    if (!p || !lua_getmetatable(L, idx)) return nullptr;
    luaL_getmetatable(L, metaName);
    bool ok = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return ok ? p : nullptr;
}

void PbRegisterMeta(lua_State* L, const char* metaName, int (*gc)(lua_State*),
                    int (*toString)(lua_State*), int (*len)(lua_State*), const luaL_Reg* methods) {
    if (!luaL_newmetatable(L, metaName)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcfunction(L, gc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, toString);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, len);
    lua_setfield(L, -2, "__len");
    lua_newtable(L);
    luaL_register(L, nullptr, methods);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
}

namespace {

// module(...) is module.new(...).
int CallNew(lua_State* L) {
    lua_getfield(L, 1, "new");
    lua_replace(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

}  // namespace

void PbPushModuleOf(lua_State* L, const char* metaName) {
    luaL_getmetatable(L, metaName);
    lua_getfield(L, -1, "__index");
    lua_remove(L, -2);
    if (!lua_getmetatable(L, -1)) {
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, CallNew);
        lua_setfield(L, -2, "__call");
    }
    lua_setmetatable(L, -2);
}

}  // namespace keel::luamods
