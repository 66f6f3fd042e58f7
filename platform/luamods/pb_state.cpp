// The pb.State userdata and the current-state slot in the registry.
#include "platform/luamods/pb_state.h"

#include <new>

#include <lua.hpp>

namespace keel::luamods {

namespace {

const char* const STATE_META = "pb.State";
const char* const CURRENT_KEY = "keel.pb.currentstate";

int State_Gc(lua_State* L) {
    auto* S = static_cast<PbState*>(luaL_checkudata(L, 1, STATE_META));
    S->~PbState();
    return 0;
}

int State_ToString(lua_State* L) {
    lua_pushfstring(L, "pb.State: %p", lua_touserdata(L, 1));
    return 1;
}

}  // namespace

PbState* PbNewState(lua_State* L) {
    void* mem = lua_newuserdata(L, sizeof(PbState));
    auto* S = new (mem) PbState();
    if (luaL_newmetatable(L, STATE_META)) {
        lua_pushcfunction(L, State_Gc);
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, State_ToString);
        lua_setfield(L, -2, "__tostring");
    }
    lua_setmetatable(L, -2);
    lua_createtable(L, 0, 4);
    for (const char* name : {PB_ENV_HOOKS, PB_ENV_ENCHOOKS, PB_ENV_USERDEFS, PB_ENV_GENDEFS}) {
        lua_newtable(L);
        lua_setfield(L, -2, name);
    }
    lua_setfenv(L, -2);
    return S;
}

PbState* PbToState(lua_State* L, int idx) {
    void* p = lua_touserdata(L, idx);
    if (!p || !lua_getmetatable(L, idx)) return nullptr;
    luaL_getmetatable(L, STATE_META);
    bool ok = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return ok ? static_cast<PbState*>(p) : nullptr;
}

void PbPushCurrentStateOrNil(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, CURRENT_KEY);
}

PbState* PbPushCurrentState(lua_State* L) {
    PbPushCurrentStateOrNil(L);
    if (PbState* S = PbToState(L, -1)) return S;
    lua_pop(L, 1);
    PbState* S = PbNewState(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, CURRENT_KEY);
    return S;
}

void PbSetCurrentState(lua_State* L, int idx) {
    lua_pushvalue(L, idx);
    lua_setfield(L, LUA_REGISTRYINDEX, CURRENT_KEY);
}

void PbPushEnv(lua_State* L, int stateIdx, const char* name) {
    lua_getfenv(L, stateIdx);
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
}

const PbType* PbCheckType(lua_State* L, PbState* S, int arg) {
    size_t len;
    const char* name = luaL_checklstring(L, arg, &len);
    const PbType* t = S->schema.Find(std::string_view(name, len));
    if (!t) luaL_argerror(L, arg, lua_pushfstring(L, "type '%s' does not exists", name));
    return t;
}

void PbSettle(PbState* S) {
    if (S->busy == 0) S->schema.ReleaseRetired();
}

}  // namespace keel::luamods
