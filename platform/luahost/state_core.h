#pragma once
// Internal to luahost: the part of a state that references, routines and the driver share. It
// outlives the state; L turns nullptr when the state closes, so late holders see it is gone.

#include <memory>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace keel::luahost::detail {

struct StateCore {
    lua_State* L = nullptr;        // the main state; nullptr once closed
    int tracebackHandler = LUA_NOREF;  // registry reference of the message handler
    std::string lastTraceback;     // set by the handler, read right after the failed call
    int liveReferences = 0;        // registry references held by LuaRef objects
};

// Calls the function below nargs arguments on L's top in protected mode with the traceback
// handler; leaves nresults results. Throws LuaError (stack back as before the function).
void ProtectedCall(StateCore& core, lua_State* L, int nargs, int nresults);

// The core of the state L belongs to; throws std::logic_error when L has no LuaState.
std::shared_ptr<StateCore> CoreOf(lua_State* L);

}  // namespace keel::luahost::detail
