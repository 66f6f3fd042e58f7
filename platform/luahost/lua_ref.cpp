// Registry references to Lua functions and tables.
#include "platform/luahost/lua_ref.h"

extern "C" {
#include <lauxlib.h>
}

#include "platform/engine/log.h"

namespace keel::luahost {

LuaRef::LuaRef(lua_State* L, int index) : m_core(detail::CoreOf(L)) {
    lua_pushvalue(L, index);
    m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    ++m_core->liveReferences;
}

LuaRef::~LuaRef() { Dispose(); }

void LuaRef::Dispose() {
    if (m_ref == LUA_NOREF) return;
    if (m_core->L) luaL_unref(m_core->L, LUA_REGISTRYINDEX, m_ref);
    m_ref = LUA_NOREF;
    --m_core->liveReferences;
}

bool LuaRef::PushValue(lua_State* L) const {
    if (!IsLive()) {
        lua_pushnil(L);
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    return true;
}

void LuaRef::WarnNotLive(const char* what) const {
    engine::Log::Warning(std::string("Lua reference: ") + what + " on a reference that is " +
                         (IsDisposed() ? "disposed" : "of a closed state"));
}

void LuaFunction::CallWith(std::span<const LuaValue> args) {
    lua_State* L = BeginCall("call");
    if (!L) return;
    for (const LuaValue& v : args) v.Push(L);
    detail::ProtectedCall(core(), L, static_cast<int>(args.size()), 0);
}

lua_State* LuaTable::PushField(const char* key) const {
    lua_State* L = state();
    if (!L || !PushValue(L)) {
        if (L) lua_pop(L, 1);
        return nullptr;
    }
    lua_getfield(L, -1, key);
    return L;
}

std::shared_ptr<LuaFunction> LuaTable::GetFunction(const char* key) const {
    lua_State* L = PushField(key);
    if (!L) return nullptr;
    std::shared_ptr<LuaFunction> f;
    if (lua_isfunction(L, -1)) f = std::make_shared<LuaFunction>(L, -1);
    lua_pop(L, 2);
    return f;
}

}  // namespace keel::luahost
