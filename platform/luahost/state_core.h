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

// Pushes the traceback handler of protected calls; push the function and its arguments above
// it, then call ProtectedCall.
inline void PushTracebackHandler(const StateCore& core, lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, core.tracebackHandler);
}

// Calls the function below nargs arguments on L's top in protected mode, with the traceback
// handler just below the function (found relative to the top, so no stack index is asked for).
// With nresults 0 the handler is popped too; else the results sit above the handler, and the
// caller pops nresults + 1. Throws LuaError (stack back to below the handler).
[[noreturn]] [[gnu::cold]] void ThrowCallError(StateCore& core, lua_State* L, int status);
inline void ProtectedCall(StateCore& core, lua_State* L, int nargs, int nresults) {
    const int status = lua_pcall(L, nargs, nresults, -nargs - 2);
    if (status != 0) [[unlikely]] ThrowCallError(core, L, status);
    if (nresults == 0) lua_pop(L, 1);
}

// The core of the state L belongs to; throws std::logic_error when L has no LuaState.
std::shared_ptr<StateCore> CoreOf(lua_State* L);

}  // namespace keel::luahost::detail
