// LuaConst from Lua: every field as a static property, read and write.
#include "shell/script/lua_const_lua.h"

#include "platform/luahost/luahost.h"
#include "shell/script/lua_const.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;

#define KEEL_LUA_CONST_FIELD(Type, field)    \
    int LuaConst_get_##field(lua_State* L) { \
        return Push(L, LuaConst::field);     \
    }                                        \
    int LuaConst_set_##field(lua_State* L) { \
        LuaConst::field = Check<Type>(L, 1); \
        return 0;                            \
    }
KEEL_LUA_CONST_FIELD(std::string, luaDir)
KEEL_LUA_CONST_FIELD(std::string, hostLuaDir)
KEEL_LUA_CONST_FIELD(std::string, protoFileDir)
KEEL_LUA_CONST_FIELD(bool, zip)
KEEL_LUA_CONST_FIELD(std::string, osDir)
KEEL_LUA_CONST_FIELD(std::string, luaResDir)
KEEL_LUA_CONST_FIELD(bool, openLuaSocket)
#undef KEEL_LUA_CONST_FIELD

constexpr Member METHODS[] = {
    KEEL_LUA_STATIC_GET(LuaConst, luaDir),        KEEL_LUA_STATIC_SET(LuaConst, luaDir),
    KEEL_LUA_STATIC_GET(LuaConst, hostLuaDir),    KEEL_LUA_STATIC_SET(LuaConst, hostLuaDir),
    KEEL_LUA_STATIC_GET(LuaConst, protoFileDir),  KEEL_LUA_STATIC_SET(LuaConst, protoFileDir),
    KEEL_LUA_STATIC_GET(LuaConst, zip),           KEEL_LUA_STATIC_SET(LuaConst, zip),
    KEEL_LUA_STATIC_GET(LuaConst, osDir),         KEEL_LUA_STATIC_SET(LuaConst, osDir),
    KEEL_LUA_STATIC_GET(LuaConst, luaResDir),     KEEL_LUA_STATIC_SET(LuaConst, luaResDir),
    KEEL_LUA_STATIC_GET(LuaConst, openLuaSocket), KEEL_LUA_STATIC_SET(LuaConst, openLuaSocket),
};

}  // namespace

void RegisterLuaConst(lua_State* L) {
    RegisterClass<LuaConst>(L, "LuaConst", METHODS);
}

}  // namespace keel::shell
