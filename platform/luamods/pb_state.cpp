// The pb.State and pb.Context userdata, and the current-state slot in the registry.
#include "platform/luamods/pb_state.h"

#include <new>

#include <lua.hpp>

namespace keel::luamods {

namespace {

const char* const STATE_META = "pb.State";
const char* const CONTEXT_META = "pb.Context";
const char* const CURRENT_KEY = "keel.pb.currentstate";
const char* const DEFAULT_KEY = "keel.pb.defaultstate";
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

// state:setdefault()
int State_SetDefault(lua_State* L) {
    if (!PbToState(L, 1)) luaL_typerror(L, 1, STATE_META);
    lua_settop(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, DEFAULT_KEY);
    return 0;
}

template <class T>
T* NewUserdata(lua_State* L, const char* meta, const luaL_Reg* methods) {
    auto* p = new (lua_newuserdata(L, sizeof(T))) T();
    if (luaL_newmetatable(L, meta)) {
        lua_pushcfunction(L, Gc<T>);
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, ToString);
        lua_setfield(L, -2, "__tostring");
        lua_pushstring(L, meta);
        lua_setfield(L, -2, "__name");
        if (methods) {
            lua_newtable(L);
            luaL_register(L, nullptr, methods);
            lua_setfield(L, -2, "__index");
        }
    }
    lua_setmetatable(L, -2);
    return p;
}

const luaL_Reg STATE_METHODS[] = {{"setdefault", State_SetDefault}, {nullptr, nullptr}};

}  // namespace

PbState* PbNewState(lua_State* L) {
    PbState* S = NewUserdata<PbState>(L, STATE_META, STATE_METHODS);
    lua_createtable(L, 0, 2);
    for (const char* name : {PB_ENV_HOOKS, PB_ENV_ENCHOOKS}) {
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

void PbPushCurrentStateOrNil(lua_State* L) { lua_getfield(L, LUA_REGISTRYINDEX, CURRENT_KEY); }

PbState* PbPushCurrentState(lua_State* L) {
    PbPushCurrentStateOrNil(L);
    if (PbState* S = PbToState(L, -1)) return S;
    lua_pop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, DEFAULT_KEY);
    PbState* S = PbToState(L, -1);
    if (!S) {
        lua_pop(L, 1);
        S = PbNewState(L);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, CURRENT_KEY);
    return S;
}

void PbSetCurrentState(lua_State* L, int idx) {
    lua_pushvalue(L, idx);
    lua_setfield(L, LUA_REGISTRYINDEX, CURRENT_KEY);
}

PbContext* PbNewContext(lua_State* L) {
    PbContext* X = NewUserdata<PbContext>(L, CONTEXT_META, nullptr);
    lua_createtable(L, 0, 2);
    for (const char* name : {PB_ENV_USERDEFS, PB_ENV_GENDEFS}) {
        lua_newtable(L);
        lua_setfield(L, -2, name);
    }
    lua_getfield(L, -1, PB_ENV_USERDEFS);
    for (const char* key : {PB_MAP_META_KEY, PB_ARRAY_META_KEY}) {
        lua_newtable(L);
        lua_setfield(L, -2, key);
    }
    lua_pop(L, 1);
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

void PbPushEnv(lua_State* L, int idx, const char* name) {
    lua_getfenv(L, idx);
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

int PbLoadIntoCurrent(lua_State* L, std::string_view data) {
    PbState* S = PbPushCurrentState(L);
    PbSettle(S);
    size_t pos = 0;
    bool ok = S->schema.Load(data, pos);
    lua_pop(L, 1);
    lua_pushboolean(L, ok);
    lua_pushinteger(L, static_cast<lua_Integer>(pos) + 1);
    return 2;
}

}  // namespace keel::luamods
