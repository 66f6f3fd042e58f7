#pragma once
// LuaState: one LuaJIT virtual machine with the host's services installed.
//
// Creating it opens the standard libraries and installs what every script sees: the engine
// base classes (Engine.Object ... Engine.AsyncOperation), value types (Engine.Vec3 ...), the
// per-frame events (UpdateBeat, LateUpdateBeat, FixedUpdateBeat), IsNull, print and Log,
// Profiler, ScriptFiles and `require`/`dofile` through the script reader. Routines need a host
// component: InstallScriptRoutines (script_routines.h).
//
//   LuaState lua;
//   lua.reader().SetLooseFolder("/data/Android/Lua");
//   lua.DoFile("main.lua");                       // throws LuaError
//   if (auto main = lua.GetFunction("Main")) main->Call();
//
// The shell keeps exactly one; tests may make many one after another. References, routines
// and drivers that outlive it turn not live. Main thread only.

#include <memory>
#include <span>
#include <string>
#include <string_view>

extern "C" {
#include <lua.h>
}

#include "platform/engine/component.h"
#include "platform/luahost/lua_profiler.h"
#include "platform/luahost/lua_ref.h"
#include "platform/luahost/script_reader.h"
#include "platform/luahost/state_core.h"

namespace keel::luahost {

class LuaState {
public:
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    lua_State* L() const { return m_core->L; }
    // The LuaState that L (or a coroutine of it) belongs to, or nullptr.
    static LuaState* From(lua_State* L);

    ScriptReader& reader() { return m_reader; }
    Profiler& profiler() { return m_profiler; }

    // Runs a chunk of code; chunkName appears in messages and tracebacks. Throws LuaError.
    void DoString(std::string_view code, const std::string& chunkName = "chunk");
    // Runs the script through the reader ("main.lua", "game/ui/Login"). Throws LuaError, also
    // when the script is not found.
    void DoFile(std::string_view scriptName);

    // The global (a dotted path such as "UIManager.Open" is followed) as a reference, or
    // nullptr when it is missing or not a function; logMissing logs
    // "Lua function {name} not exists" at warning level.
    std::shared_ptr<LuaFunction> GetFunction(std::string_view name, bool logMissing = true);
    std::shared_ptr<LuaTable> GetTable(std::string_view name);
    // Calls the global function name (a dotted path is followed) with args, results discarded,
    // holding no reference to it: the way to call a function by name once. False, after
    // logging "Lua function {name} not exists" at warning level, when there is none. Throws
    // LuaError when the function raises.
    bool CallFunction(std::string_view name, std::span<const LuaValue> args = {});

    // The functions that fire the per-frame events (see LuaLooper).
    struct Beats {
        std::shared_ptr<LuaFunction> update, lateUpdate, fixedUpdate;
    };
    const Beats& beats() const { return m_beats; }

    // The component whose destruction closes this state. Scripts cannot destroy it, or an
    // object it sits on or under, at once (Engine.Object.DestroyImmediate raises an error): that
    // would close the state under the running script. Engine.Object.Destroy still can.
    void SetOwner(engine::Component* owner) { m_owner = owner; }
    // True when destroying target at once would destroy the owner.
    bool WouldDestroyOwner(const engine::Object* target) const;

    // A full garbage collection: drops the userdata of objects scripts no longer hold.
    void Collect();
    // Registry references held by live LuaRef objects (diagnostics and tests).
    int referenceCount() const { return m_core->liveReferences; }
    const std::shared_ptr<detail::StateCore>& core() const { return m_core; }

private:
    void PushGlobal(std::string_view name);  // pushes the value at a dotted global path

    std::shared_ptr<detail::StateCore> m_core;
    ScriptReader m_reader;
    Profiler m_profiler;
    Beats m_beats;
    engine::Handle<engine::Component> m_owner;
};

}  // namespace keel::luahost
