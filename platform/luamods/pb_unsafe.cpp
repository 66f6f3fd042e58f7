// pb.unsafe: the pb functions that take data as a pointer and a length. Pointers are checked:
// only those unsafe.touserdata handed out (for the last ANCHORS strings, kept alive meanwhile)
// are accepted, with a length inside their string, so a script cannot make pb read other memory.
#include <string_view>

#include <lua.hpp>

#include "platform/luamods/pb_bytes.h"
#include "platform/luamods/pb_codec.h"
#include "platform/luamods/pb_module.h"
#include "platform/luamods/pb_state.h"

namespace keel::luamods {

namespace {

const char* const ANCHORS_KEY = "keel.pb.unsafe.anchors";
constexpr int ANCHORS = 64;

// The registry table: [pointer] = string, plus a ring of the pointers ("n": the next slot).
void PushAnchors(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, ANCHORS_KEY);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_createtable(L, ANCHORS, 2);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, ANCHORS_KEY);
}

// The bytes behind arguments arg (a pointer from touserdata) and arg + 1 (their count).
std::string_view CheckPointer(lua_State* L, int arg) {
    const void* p = lua_type(L, arg) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, arg) : nullptr;
    if (!p) luaL_typerror(L, arg, "userdata");
    PushAnchors(L);
    lua_pushvalue(L, arg);
    lua_rawget(L, -2);
    size_t len = 0;
    const char* s = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &len) : nullptr;
    lua_pop(L, 2);
    if (s != p) luaL_typerror(L, arg, "userdata");   // not a pointer touserdata handed out
    lua_Integer n = luaL_checkinteger(L, arg + 1);
    luaL_argcheck(L, n >= 0 && static_cast<size_t>(n) <= len, arg + 1, "length out of range");
    return std::string_view(s, static_cast<size_t>(n));
}

// unsafe.touserdata(s): a pointer to the bytes of string s and their count; a null pointer and 0
// for anything else.
int Unsafe_ToUserdata(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) {
        lua_pushlightuserdata(L, nullptr);
        lua_pushinteger(L, 0);
        return 2;
    }
    size_t len;
    const char* s = lua_tolstring(L, 1, &len);
    void* p = const_cast<char*>(s);
    PushAnchors(L);
    int anchors = lua_gettop(L);
    lua_getfield(L, anchors, "n");
    int slot = static_cast<int>(lua_tointeger(L, -1)) % ANCHORS + 1;
    lua_pop(L, 1);
    lua_rawgeti(L, anchors, slot);   // the pointer this slot held gives way
    if (!lua_isnil(L, -1)) {
        lua_pushnil(L);
        lua_rawset(L, anchors);
    } else {
        lua_pop(L, 1);
    }
    lua_pushlightuserdata(L, p);
    lua_rawseti(L, anchors, slot);
    lua_pushlightuserdata(L, p);
    lua_pushvalue(L, 1);
    lua_rawset(L, anchors);
    lua_pushinteger(L, slot);
    lua_setfield(L, anchors, "n");
    lua_pushlightuserdata(L, p);
    lua_pushinteger(L, static_cast<lua_Integer>(len));
    return 2;
}

// unsafe.load(p, len): as pb.load.
int Unsafe_Load(lua_State* L) { return PbLoadIntoCurrent(L, CheckPointer(L, 1)); }

// unsafe.decode(type, p, len[, table]): as pb.decode.
int Unsafe_Decode(lua_State* L) {
    lua_settop(L, 4);
    std::string_view data = CheckPointer(L, 2);
    int table = 0;
    if (!lua_isnil(L, 4)) {
        luaL_checktype(L, 4, LUA_TTABLE);
        table = 4;
    }
    PbSession s = PbPushSession(L);
    PbSettle(s.state);
    const PbType* t = PbCheckType(L, s.state, 1);
    if (t->isEnum) luaL_argerror(L, 1, "message type expected");
    PbDecode(L, s, t, data, table);
    return 1;
}

// unsafe.slice(p, len): a slice holding a copy of the bytes.
int Unsafe_Slice(lua_State* L) {
    PbNewSlice(L, CheckPointer(L, 1));
    return 1;
}

// unsafe.use("global" | "local"): states are always those of this interpreter; accepted as is.
int Unsafe_Use(lua_State* L) {
    static const char* const MODES[] = {"global", "local", nullptr};
    luaL_checkoption(L, 1, nullptr, MODES);
    lua_pushboolean(L, 1);
    return 1;
}

const luaL_Reg UNSAFE_FUNCTIONS[] = {{"touserdata", Unsafe_ToUserdata}, {"load", Unsafe_Load},
                                     {"decode", Unsafe_Decode},         {"slice", Unsafe_Slice},
                                     {"use", Unsafe_Use},               {nullptr, nullptr}};

}  // namespace

}  // namespace keel::luamods

extern "C" int luaopen_pb_unsafe(lua_State* L) {
    keel::luamods::PbRegisterBufferMeta(L);
    keel::luamods::PbRegisterSliceMeta(L);
    lua_newtable(L);
    luaL_register(L, nullptr, keel::luamods::UNSAFE_FUNCTIONS);
    return 1;
}
