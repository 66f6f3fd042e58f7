// The pb.State and pb.Context userdata, and the current-state slot in the registry.
#include "platform/luamods/pb_state.h"

#include <new>

#include <lua.hpp>

namespace keel::luamods {

namespace {

const char* const STATE_META = "pb.State";
const char* const CONTEXT_META = "pb.Context";
const char* const CURRENT_KEY = "keel.pb.currentstate";
const char* const CONTEXT_KEY = "keel.pb.context";

template <class T>
int Gc(lua_State* L) {
    static_cast<T*>(lua_touserdata(L, 1))->~T();
    return 0;
}

int ToString(lua_State* L) {
    lua_getmetatable(L, 1);
    lua_getfield(L, -1, "__name");
    lua_pushfstring(L, "%s: %p", lua_tostring(L, -1), lua_touserdata(L, 1));
    return 1;
}

template <class T>
T* NewUserdata(lua_State* L, const char* meta) {
    auto* p = new (lua_newuserdata(L, sizeof(T))) T();
    if (luaL_newmetatable(L, meta)) {
        lua_pushcfunction(L, Gc<T>);
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, ToString);
        lua_setfield(L, -2, "__tostring");
        lua_pushstring(L, meta);
        lua_setfield(L, -2, "__name");
    }
    lua_setmetatable(L, -2);
    return p;
}

}  // namespace

PbState* PbNewState(lua_State* L) { return NewUserdata<PbState>(L, STATE_META); }

PbState* PbToState(lua_State* L, int idx) {
    void* p = lua_touserdata(L, idx);
    if (!p || !lua_getmetatable(L, idx)) return nullptr;
    luaL_getmetatable(L, STATE_META);
    bool ok = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return ok ? static_cast<PbState*>(p) : nullptr;
}

void PbPushCurrentStateOrNil(lua_State* L) { lua_getfield(L, LUA_REGISTRYINDEX, CURRENT_KEY); }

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

PbContext* PbNewContext(lua_State* L) {
    PbContext* X = NewUserdata<PbContext>(L, CONTEXT_META);
    lua_createtable(L, 0, 4);
    for (const char* name : {PB_ENV_HOOKS, PB_ENV_ENCHOOKS, PB_ENV_USERDEFS, PB_ENV_GENDEFS}) {
        lua_newtable(L);
        lua_setfield(L, -2, name);
    }
    lua_setfenv(L, -2);
    return X;
}

PbContext* PbPushContext(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, CONTEXT_KEY);
    if (auto* X = static_cast<PbContext*>(lua_touserdata(L, -1))) return X;
    lua_pop(L, 1);
    PbContext* X = PbNewContext(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, CONTEXT_KEY);
    return X;
}

PbSession PbPushSession(lua_State* L) {
    PbState* S = PbPushCurrentState(L);
    PbContext* X = PbPushContext(L);
    return {S, X, lua_gettop(L)};
}

void PbPushEnv(lua_State* L, int contextIdx, const char* name) {
    lua_getfenv(L, contextIdx);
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
