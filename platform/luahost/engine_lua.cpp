// The engine base classes every script sees: Engine.Object, Engine.Component,
// Engine.Behaviour, Engine.MonoBehaviour, Engine.AsyncOperation, and IsNull.
#include "platform/engine/async_operation.h"
#include "platform/engine/component.h"
#include "platform/luahost/class_binding.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/host_internal.h"

namespace keel::luahost::detail {
namespace {

using engine::AsyncOperation;
using engine::Behaviour;
using engine::Component;
using engine::MonoBehaviour;
using engine::Object;

// obj.name (read, write)
int Object_get_name(lua_State* L) { return Push(L, CheckObject<Object>(L, 1)->name()); }
int Object_set_name(lua_State* L) {
    CheckObject<Object>(L, 1)->setName(Check<std::string>(L, 2));
    return 0;
}
// obj:GetInstanceID() -> number
int Object_GetInstanceID(lua_State* L) { return Push(L, CheckObject<Object>(L, 1)->GetInstanceID()); }

constexpr Member OBJECT[] = {
    KEEL_LUA_GET(Object, name),
    KEEL_LUA_SET(Object, name),
    KEEL_LUA_METHOD(Object, GetInstanceID),
};

// behaviour.enabled (read, write), behaviour.isActiveAndEnabled (read)
int Behaviour_get_enabled(lua_State* L) { return Push(L, CheckObject<Behaviour>(L, 1)->enabled()); }
int Behaviour_set_enabled(lua_State* L) {
    CheckObject<Behaviour>(L, 1)->setEnabled(Check<bool>(L, 2));
    return 0;
}
int Behaviour_get_isActiveAndEnabled(lua_State* L) {
    return Push(L, CheckObject<Behaviour>(L, 1)->isActiveAndEnabled());
}

constexpr Member BEHAVIOUR[] = {
    KEEL_LUA_GET(Behaviour, enabled),
    KEEL_LUA_SET(Behaviour, enabled),
    KEEL_LUA_GET(Behaviour, isActiveAndEnabled),
};

// op.isDone, op.progress (read)
int AsyncOperation_get_isDone(lua_State* L) {
    return Push(L, CheckObject<AsyncOperation>(L, 1)->isDone());
}
int AsyncOperation_get_progress(lua_State* L) {
    return Push(L, CheckObject<AsyncOperation>(L, 1)->progress());
}

constexpr Member ASYNC_OPERATION[] = {
    KEEL_LUA_GET(AsyncOperation, isDone),
    KEEL_LUA_GET(AsyncOperation, progress),
};

// IsNull(x) -> true for nil and for an engine object that has been destroyed.
int IsNull(lua_State* L) {
    lua_pushboolean(L, IsNullObject(L, 1));
    return 1;
}

}  // namespace

void RegisterEngineCore(lua_State* L) {
    RegisterClass<Object>(L, "Engine.Object", OBJECT);
    RegisterClass<Component, Object>(L, "Engine.Component", std::span<const Member>());
    RegisterClass<Behaviour, Component>(L, "Engine.Behaviour", BEHAVIOUR);
    RegisterClass<MonoBehaviour, Behaviour>(L, "Engine.MonoBehaviour", std::span<const Member>());
    RegisterClass<AsyncOperation>(L, "Engine.AsyncOperation", ASYNC_OPERATION);
    lua_pushcfunction(L, &IsNull);
    lua_setglobal(L, "IsNull");
}

}  // namespace keel::luahost::detail
