// Script routines: a Lua thread resumed by an engine routine, one wait at a time.
#include "platform/luahost/script_routines.h"

#include <memory>

extern "C" {
#include <lauxlib.h>
}

#include "platform/engine/async_operation.h"
#include "platform/engine/routine.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/host_internal.h"

namespace keel::luahost {
namespace {

constexpr const char* ROUTINES_KEY = "keel.routines";  // thread -> its ScriptRoutine

enum class Wait { Frame, Frames, Seconds, FixedStep, EndOfFrame, Operation };

// One started script routine; lives in the frame of the engine routine that drives it.
struct ScriptRoutine {
    ScriptRoutine(std::shared_ptr<detail::StateCore> c, lua_State* t, int ref)
        : core(std::move(c)), thread(t), threadRef(ref) {
        Map(this);
    }
    ~ScriptRoutine() {
        if (!core->L) return;
        Map(nullptr);
        luaL_unref(core->L, LUA_REGISTRYINDEX, threadRef);
    }
    ScriptRoutine(const ScriptRoutine&) = delete;
    ScriptRoutine& operator=(const ScriptRoutine&) = delete;

    void Map(ScriptRoutine* value) {
        lua_State* L = core->L;
        lua_getfield(L, LUA_REGISTRYINDEX, ROUTINES_KEY);
        lua_rawgeti(L, LUA_REGISTRYINDEX, threadRef);
        if (value) lua_pushlightuserdata(L, value); else lua_pushnil(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }

    std::shared_ptr<detail::StateCore> core;
    lua_State* thread;
    int threadRef;
    engine::Coroutine coroutine;
    bool stopped = false;
    Wait wait = Wait::Frame;
    int frames = 0;
    float seconds = 0;
    std::shared_ptr<engine::AsyncOperation> operation;
};

// The host component, shared by the start and stop functions as their upvalue.
struct RoutineHost {
    engine::Handle<engine::ScriptComponent> host;
    std::shared_ptr<detail::StateCore> core;
};

// Logs the error that ended thread, described as every other Lua error is.
void ReportRoutineError(lua_State* L, lua_State* thread) {
    lua_pushcfunction(L, &detail::ErrorText);
    lua_xmove(thread, L, 1);
    const bool described = lua_pcall(L, 1, 1, 0) == 0;
    std::string message = described ? lua_tostring(L, -1) : "(error object is not a string)";
    lua_pop(L, 1);
    luaL_traceback(L, thread, nullptr, 0);
    std::string traceback = lua_tostring(L, -1);
    lua_pop(L, 1);
    ReportLuaError(LuaError(message, traceback));
}

engine::Routine Drive(std::shared_ptr<detail::StateCore> core, lua_State* thread, int threadRef,
                      int nargs) {
    ScriptRoutine self(core, thread, threadRef);
    while (core->L) {
        self.wait = Wait::Frame;
        int status = lua_resume(thread, nargs);
        nargs = 0;
        if (status == 0) co_return;
        if (status != LUA_YIELD) {
            ReportRoutineError(core->L, thread);
            co_return;
        }
        lua_settop(thread, 0);
        if (self.stopped) co_return;
        switch (self.wait) {
            case Wait::Frame: co_await engine::NextFrame{}; break;
            case Wait::Frames:
                for (int i = 0; i < self.frames; ++i) co_await engine::NextFrame{};
                break;
            case Wait::Seconds: co_await engine::WaitForSeconds{self.seconds}; break;
            case Wait::FixedStep: co_await engine::WaitForFixedUpdate{}; break;
            case Wait::EndOfFrame: co_await engine::WaitForEndOfFrame{}; break;
            case Wait::Operation: co_await engine::WaitFor(std::move(self.operation)); break;
        }
    }
}

// The routine of thread L, or nullptr.
ScriptRoutine* RoutineOf(lua_State* L, int index) {
    if (index < 0) index = lua_gettop(L) + index + 1;
    lua_getfield(L, LUA_REGISTRYINDEX, ROUTINES_KEY);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    auto* r = static_cast<ScriptRoutine*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return r;
}

ScriptRoutine* Running(lua_State* L) {
    lua_pushthread(L);
    ScriptRoutine* r = RoutineOf(L, -1);
    lua_pop(L, 1);
    if (!r) luaL_error(L, "this wait works only inside a routine started by coroutine.start");
    return r;
}

// Sets the running routine's wait (arguments checked inside the guard), then yields.
template <Wait W>
int Yield(lua_State* L) {
    Running(L)->wait = W;
    return lua_yield(L, 0);
}

int SetSeconds(lua_State* L) {
    Running(L)->seconds = Check<float>(L, 1);
    return 0;
}
int SetFrames(lua_State* L) {
    Running(L)->frames = Opt<int>(L, 1, 1);
    return 0;
}
int SetOperation(lua_State* L) {
    Running(L)->operation = CheckShared<engine::AsyncOperation>(L, 1);
    return 0;
}

template <lua_CFunction Set, Wait W>
int SetThenYield(lua_State* L) {
    detail::GuardCall(L, Set);
    return Yield<W>(L);
}

// coroutine.start(f, ...) -> the routine's thread, run to its first wait.
int Start(lua_State* L) {
    auto* host = static_cast<RoutineHost*>(lua_touserdata(L, lua_upvalueindex(1)));
    luaL_checktype(L, 1, LUA_TFUNCTION);
    engine::ScriptComponent* component = host->host.Get();
    if (!component || !component->gameObject() || !component->gameObject()->activeInHierarchy())
        return luaL_error(L, "coroutine.start: the routine host is missing or inactive");
    int nargs = lua_gettop(L) - 1;
    lua_State* thread = lua_newthread(L);
    lua_pushvalue(L, -1);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_insert(L, 1);  // thread, f, args...
    lua_xmove(L, thread, nargs + 1);
    engine::Coroutine c = component->StartCoroutine(Drive(host->core, thread, ref, nargs));
    if (ScriptRoutine* r = RoutineOf(L, 1)) r->coroutine = c;
    return 1;
}

// coroutine.stop(co): ends a routine (a running one at its next wait); others are ignored.
int Stop(lua_State* L) {
    auto* host = static_cast<RoutineHost*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (lua_type(L, 1) != LUA_TTHREAD) return 0;
    ScriptRoutine* r = RoutineOf(L, 1);
    if (!r || r->stopped) return 0;
    r->stopped = true;
    if (engine::ScriptComponent* component = host->host.Get()) component->StopCoroutine(r->coroutine);
    return 0;
}

int HostGc(lua_State* L) {
    static_cast<RoutineHost*>(lua_touserdata(L, 1))->~RoutineHost();
    return 0;
}

}  // namespace

void InstallScriptRoutines(LuaState& state, engine::ScriptComponent* host) {
    lua_State* L = state.L();
    lua_getfield(L, LUA_REGISTRYINDEX, ROUTINES_KEY);
    if (lua_isnil(L, -1)) {
        lua_newtable(L);
        lua_setfield(L, LUA_REGISTRYINDEX, ROUTINES_KEY);
    }
    lua_pop(L, 1);

    lua_getglobal(L, "coroutine");
    new (lua_newuserdata(L, sizeof(RoutineHost))) RoutineHost{host, state.core()};
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &HostGc);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, &Start, 1);
    lua_setfield(L, -3, "start");
    lua_pushcclosure(L, &Stop, 1);
    lua_setfield(L, -2, "stop");
    const luaL_Reg waits[] = {
        {"wait", &SetThenYield<&SetSeconds, Wait::Seconds>},
        {"step", &SetThenYield<&SetFrames, Wait::Frames>},
        {"www", &SetThenYield<&SetOperation, Wait::Operation>},
        {"waitforfixedupdate", &Yield<Wait::FixedStep>},
        {"waitforendofframe", &Yield<Wait::EndOfFrame>},
    };
    for (const luaL_Reg& r : waits) {
        lua_pushcfunction(L, r.func);
        lua_setfield(L, -2, r.name);
    }
    lua_pop(L, 1);
}

}  // namespace keel::luahost
