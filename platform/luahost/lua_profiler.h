#pragma once
// Profiler: a minimal script profiler counting calls and inclusive time per Lua function.
//
// Scripts use the global table Profiler (Start, Stop, Report, Clear); C++ reaches it through
// LuaState::profiler(). While it runs, the JIT compiler is off so every call is seen; tail
// calls make the inclusive times approximate, the call counts are exact.
//
//   Profiler.Start()  ...  Profiler.Stop()  print(Profiler.Report())
//
// Main thread only; belongs to its LuaState.

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace keel::luahost {

class Profiler {
public:
    struct Entry {
        std::string name;  // "function (source:line)"
        long calls = 0;
        double seconds = 0;  // inclusive
    };

    void Start(lua_State* L);
    void Stop(lua_State* L);
    bool running() const { return m_running; }
    void Clear();
    // Entries by call count, most called first.
    std::vector<Entry> Entries() const;
    // One line per function: calls, milliseconds, name.
    std::string Report() const;

private:
    static void Hook(lua_State* L, lua_Debug* ar);
    void OnCall(lua_State* L, lua_Debug* ar);
    void OnReturn();

    using Clock = std::chrono::steady_clock;
    struct Frame {
        Entry* entry;
        Clock::time_point start;
    };
    std::unordered_map<const void*, Entry> m_entries;  // by function identity
    std::vector<Frame> m_stack;
    bool m_running = false;
};

}  // namespace keel::luahost
