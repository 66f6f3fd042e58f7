// LuaConst from Lua: every field as a static property, read and write.
#include "shell/script/lua_const_lua.h"

#include "platform/luahost/luahost.h"
#include "shell/script/lua_const.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;

constexpr Member METHODS[] = {
    BoundStaticGet<&LuaConst::luaDir>("luaDir"),
    BoundStaticSet<&LuaConst::luaDir>("luaDir"),
    BoundStaticGet<&LuaConst::hostLuaDir>("hostLuaDir"),
    BoundStaticSet<&LuaConst::hostLuaDir>("hostLuaDir"),
    BoundStaticGet<&LuaConst::protoFileDir>("protoFileDir"),
    BoundStaticSet<&LuaConst::protoFileDir>("protoFileDir"),
    BoundStaticGet<&LuaConst::zip>("zip"),
    BoundStaticSet<&LuaConst::zip>("zip"),
    BoundStaticGet<&LuaConst::osDir>("osDir"),
    BoundStaticSet<&LuaConst::osDir>("osDir"),
    BoundStaticGet<&LuaConst::luaResDir>("luaResDir"),
    BoundStaticSet<&LuaConst::luaResDir>("luaResDir"),
    BoundStaticGet<&LuaConst::openLuaSocket>("openLuaSocket"),
    BoundStaticSet<&LuaConst::openLuaSocket>("openLuaSocket"),
};

}  // namespace

void RegisterLuaConst(lua_State* L) {
    RegisterClass<LuaConst>(L, "LuaConst", METHODS);
}

}  // namespace keel::shell
