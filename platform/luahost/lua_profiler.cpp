// The call-count and time profiler behind the Lua table Profiler.
#include "platform/luahost/lua_profiler.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <lauxlib.h>
#include <luajit.h>
}

#include "platform/luahost/lua_state.h"

namespace keel::luahost {

void Profiler::Start(lua_State* L) {
    if (m_running) return;
    m_running = true;
    m_stack.clear();
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_sethook(L, &Profiler::Hook, LUA_MASKCALL | LUA_MASKRET, 0);
}

void Profiler::Stop(lua_State* L) {
    if (!m_running) return;
    m_running = false;
    lua_sethook(L, nullptr, 0, 0);
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
    m_stack.clear();
}

void Profiler::Clear() {
    m_entries.clear();
    m_stack.clear();
}

void Profiler::Hook(lua_State* L, lua_Debug* ar) {
    LuaState* state = LuaState::From(L);
    if (!state) return;
    if (ar->event == LUA_HOOKCALL)
        state->profiler().OnCall(L, ar);
    else
        state->profiler().OnReturn();
}

void Profiler::OnCall(lua_State* L, lua_Debug* ar) {
    if (!lua_getinfo(L, "nSf", ar)) return;
    const void* id = lua_topointer(L, -1);
    lua_pop(L, 1);
    Entry& e = m_entries[id];
    if (e.name.empty()) {
        char where[256];
        std::snprintf(where, sizeof where, "%s (%s:%d)", ar->name ? ar->name : "?",
                      ar->short_src, ar->linedefined);
        e.name = where;
    }
    ++e.calls;
    m_stack.push_back({&e, Clock::now()});
}

void Profiler::OnReturn() {
    if (m_stack.empty()) return;
    Frame f = m_stack.back();
    m_stack.pop_back();
    f.entry->seconds += std::chrono::duration<double>(Clock::now() - f.start).count();
}

std::vector<Profiler::Entry> Profiler::Entries() const {
    std::vector<Entry> out;
    out.reserve(m_entries.size());
    for (const auto& [id, e] : m_entries) out.push_back(e);
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return a.calls != b.calls ? a.calls > b.calls : a.name < b.name;
    });
    return out;
}

std::string Profiler::Report() const {
    std::string text = "calls\tms\tfunction\n";
    char line[64];
    for (const Entry& e : Entries()) {
        std::snprintf(line, sizeof line, "%ld\t%.3f\t", e.calls, e.seconds * 1000.0);
        text += line + e.name + "\n";
    }
    return text;
}

}  // namespace keel::luahost
