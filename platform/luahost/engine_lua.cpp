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
#include "platform/luahost/member_binding.h"

namespace keel::luahost::detail {
namespace {

using engine::AsyncOperation;
using engine::Behaviour;
using engine::Component;
using engine::ScriptComponent;
using engine::Object;
using engine::Routine;

// obj.name (read, write), obj:GetInstanceID() -> number
constexpr Member OBJECT[] = {
    BoundGet<&Object::name>("name"),
    BoundSet<&Object::setName>("name"),
    BoundMethod<&Object::GetInstanceID>("GetInstanceID"),
};

// behaviour.enabled (read, write), behaviour.isActiveAndEnabled (read)
constexpr Member BEHAVIOUR[] = {
    BoundGet<&Behaviour::enabled>("enabled"),
    BoundSet<&Behaviour::setEnabled>("enabled"),
    BoundGet<&Behaviour::isActiveAndEnabled>("isActiveAndEnabled"),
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
constexpr Member ASYNC_OPERATION[] = {
    BoundGet<&AsyncOperation::isDone>("isDone"),
    BoundGet<&AsyncOperation::progress>("progress"),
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
