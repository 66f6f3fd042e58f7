// The engine base classes every script sees: Engine.Object, Engine.Component,
// Engine.Behaviour, Engine.ScriptComponent (with StartCoroutine), Engine.AsyncOperation,
// Engine.Routine, and IsNull.
#include <memory>
#include <stdexcept>

#include "platform/engine/async_operation.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"
#include "platform/luahost/class_binding.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/host_internal.h"

namespace keel::luahost::detail {
namespace {

using engine::AsyncOperation;
using engine::Behaviour;
using engine::Component;
using engine::ScriptComponent;
using engine::Object;
using engine::Routine;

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

// Completes the operation when it goes: with the frame of the routine it lives in, so both when
// that routine ends and when it is dropped unfinished (its behaviour destroyed or deactivated).
class EndSignal {
public:
    explicit EndSignal(std::shared_ptr<AsyncOperation> ended) : m_ended(std::move(ended)) {}
    EndSignal(const EndSignal&) = delete;
    EndSignal& operator=(const EndSignal&) = delete;
    ~EndSignal() { m_ended->Complete(); }

private:
    std::shared_ptr<AsyncOperation> m_ended;
};

Routine RunThenSignal(Routine routine, std::shared_ptr<AsyncOperation> ended) {
    EndSignal signal(std::move(ended));
    co_await std::move(routine);
}

// mb:StartCoroutine(routine) -> an Engine.AsyncOperation, done once the routine has ended (for
// coroutine.www). Takes the routine: it runs on mb, to its first wait at once, and ends with mb.
int ScriptComponent_StartCoroutine(lua_State* L) {
    ScriptComponent* behaviour = CheckObject<ScriptComponent>(L, 1);
    Routine* routine = CheckObject<Routine>(L, 2);
    if (!*routine) throw ArgError(2, "Engine.Routine already started");
    engine::GameObject* go = behaviour->gameObject();
    if (!go || !go->activeInHierarchy())
        throw std::runtime_error("StartCoroutine: the game object '" + (go ? go->name() : "") +
                                 "' is inactive");
    auto ended = std::make_shared<AsyncOperation>();
    behaviour->StartCoroutine(RunThenSignal(std::move(*routine), ended));
    return Push(L, ended);
}

constexpr Member SCRIPT_COMPONENT[] = {KEEL_LUA_METHOD(ScriptComponent, StartCoroutine)};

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
    RegisterClass<ScriptComponent, Behaviour>(L, "Engine.ScriptComponent", SCRIPT_COMPONENT);
    RegisterClass<AsyncOperation>(L, "Engine.AsyncOperation", ASYNC_OPERATION);
    RegisterClass<Routine>(L, "Engine.Routine", std::span<const Member>());
    lua_pushcfunction(L, &IsNull);
    lua_setglobal(L, "IsNull");
}

}  // namespace keel::luahost::detail
