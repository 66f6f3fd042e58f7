// The Lua face of the profiler: the global table Profiler.
#include "platform/luahost/class_binding.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/host_internal.h"
#include "platform/luahost/lua_state.h"

namespace keel::luahost::detail {
namespace {

Profiler& Of(lua_State* L) { return LuaState::From(L)->profiler(); }

// Profiler.Start(): counts calls from now on.
int Profiler_Start(lua_State* L) {
    Of(L).Start(L);
    return 0;
}

// Profiler.Stop()
int Profiler_Stop(lua_State* L) {
    Of(L).Stop(L);
    return 0;
}

// Profiler.Report() -> text: "calls<TAB>ms<TAB>function" lines, most called first.
int Profiler_Report(lua_State* L) { return Push(L, Of(L).Report()); }

// Profiler.Clear(): forgets the counts.
int Profiler_Clear(lua_State* L) {
    Of(L).Clear();
    return 0;
}

constexpr Member PROFILER[] = {
    KEEL_LUA_FUNCTION(Profiler, Start),
    KEEL_LUA_FUNCTION(Profiler, Stop),
    KEEL_LUA_FUNCTION(Profiler, Report),
    KEEL_LUA_FUNCTION(Profiler, Clear),
};

}  // namespace

void RegisterProfiler(lua_State* L) { RegisterFunctions(L, "Profiler", PROFILER); }

}  // namespace keel::luahost::detail
