#pragma once
// Script routines: coroutine.start, wait, step, waitforfixedupdate, waitforendofframe, www and
// stop, run by the engine's routine scheduler on a host component.
//
//   InstallScriptRoutines(lua, clientComponent);
//   -- Lua:
//   local co = coroutine.start(function()
//       coroutine.wait(0.5)             -- scaled seconds
//       coroutine.step()                -- next frame (step(n): n frames)
//       coroutine.www(op)               -- until an Engine.AsyncOperation is done
//   end)
//   coroutine.stop(co)
//
// A routine runs to its first wait inside coroutine.start and ends with the host component
// (destroyed or deactivated) or when the state closes. The waits work only inside routines
// made by coroutine.start; a plain coroutine.yield() there waits one frame. coroutine.wrap,
// create and resume keep their standard meaning. Main thread only.

#include "platform/engine/component.h"
#include "platform/luahost/lua_state.h"

namespace keel::luahost {

// Installs the routine functions into the coroutine table; routines run on host (borrowed;
// held as a handle).
void InstallScriptRoutines(LuaState& state, engine::ScriptComponent* host);

}  // namespace keel::luahost
