// The Lua state's life cycle, protected calls and global lookups.
#include "platform/luahost/lua_state.h"

#include <stdexcept>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/luahost/host_internal.h"

namespace keel::luahost {
namespace {

char STATE_KEY;  // registry key of the owning LuaState

// Message handler of protected calls: keeps the traceback aside, returns the message as text.
int TracebackHandler(lua_State* L) {
    auto* core = static_cast<detail::StateCore*>(lua_touserdata(L, lua_upvalueindex(1)));
    detail::ErrorText(L);
    luaL_traceback(L, L, nullptr, 1);
    core->lastTraceback = lua_tostring(L, -1);
    lua_settop(L, 1);
    return 1;
}

void WarnMissingFunction(std::string_view name) {
    engine::Log::Warning("Lua function " + std::string(name) + " not exists");
}

}  // namespace

namespace detail {

void ThrowCallError(StateCore& core, lua_State* L, int status) {
    const char* text = lua_tostring(L, -1);
    std::string message = text ? text : "(error object is not a string)";
    std::string traceback = status == LUA_ERRRUN ? std::move(core.lastTraceback) : std::string();
    core.lastTraceback.clear();
    lua_pop(L, 2);  // the message and the handler
    throw LuaError(message, std::move(traceback));
}

std::shared_ptr<StateCore> CoreOf(lua_State* L) {
    LuaState* state = LuaState::From(L);
    if (!state) throw std::logic_error("the lua_State has no LuaState");
    return state->core();
}

}  // namespace detail

LuaState::LuaState() : m_core(std::make_shared<detail::StateCore>()) {
    lua_State* L = luaL_newstate();
    if (!L) throw std::runtime_error("cannot create a Lua state");
    m_core->L = L;
    try {
        luaL_openlibs(L);
        lua_pushlightuserdata(L, &STATE_KEY);
        lua_pushlightuserdata(L, this);
        lua_rawset(L, LUA_REGISTRYINDEX);
        lua_pushlightuserdata(L, m_core.get());
        lua_pushcclosure(L, &TracebackHandler, 1);
        m_core->tracebackHandler = luaL_ref(L, LUA_REGISTRYINDEX);
        detail::RegisterEngineCore(L);
        detail::RegisterLogger(L);
        detail::RegisterProfiler(L);
        detail::RegisterScriptFiles(L);
        detail::RunBaseScripts(L);
        LuaTable beats(L, -1);
        lua_pop(L, 1);
        m_beats = {beats.GetFunction("update"), beats.GetFunction("lateUpdate"),
                   beats.GetFunction("fixedUpdate")};
    } catch (...) {
        m_beats = {};
        m_core->L = nullptr;
        lua_close(L);
        throw;
    }
}

LuaState::~LuaState() {
    lua_State* L = m_core->L;
    m_beats = {};
    m_profiler.Stop(L);
    m_core->L = nullptr;  // finalizers that release references find the state gone
    lua_close(L);
    m_reader.Clear();
}

LuaState* LuaState::From(lua_State* L) {
    lua_pushlightuserdata(L, &STATE_KEY);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* state = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return state;
}

void LuaState::DoString(std::string_view code, const std::string& chunkName) {
    lua_State* L = this->L();
    std::string name = "=" + chunkName;
    detail::PushTracebackHandler(*m_core, L);
    if (luaL_loadbuffer(L, code.data(), code.size(), name.c_str()) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 2);
        throw LuaError(message, "");
    }
    detail::ProtectedCall(*m_core, L, 0, 0);
}

void LuaState::DoFile(std::string_view scriptName) {
    lua_State* L = this->L();
    detail::PushTracebackHandler(*m_core, L);
    if (detail::LoadScript(L, m_reader, scriptName) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 2);
        throw LuaError(message, "");
    }
    detail::ProtectedCall(*m_core, L, 0, 0);
}

void LuaState::PushGlobal(std::string_view name) {
    lua_State* L = this->L();
    if (!name.empty() && name.find('.') == std::string_view::npos) {  // the common case
        lua_pushlstring(L, name.data(), name.size());
        lua_gettable(L, LUA_GLOBALSINDEX);
        return;
    }
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    while (!name.empty()) {
        const size_t dot = name.find('.');
        const std::string_view part = name.substr(0, dot);
        name = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_pushlstring(L, part.data(), part.size());
        lua_gettable(L, -2);
        lua_replace(L, -2);
    }
}

bool LuaState::CallFunction(std::string_view name, std::span<const LuaValue> args) {
    lua_State* L = this->L();
    detail::PushTracebackHandler(*m_core, L);
    PushGlobal(name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        WarnMissingFunction(name);
        return false;
    }
    for (const LuaValue& v : args) v.Push(L);
    detail::ProtectedCall(*m_core, L, static_cast<int>(args.size()), 0);
    return true;
}

std::shared_ptr<LuaFunction> LuaState::GetFunction(std::string_view name, bool logMissing) {
    PushGlobal(name);
    std::shared_ptr<LuaFunction> f;
    if (lua_isfunction(L(), -1))
        f = std::make_shared<LuaFunction>(L(), -1);
    else if (logMissing)
        WarnMissingFunction(name);
    lua_pop(L(), 1);
    return f;
}

std::shared_ptr<LuaTable> LuaState::GetTable(std::string_view name) {
    PushGlobal(name);
    std::shared_ptr<LuaTable> t;
    if (lua_istable(L(), -1)) t = std::make_shared<LuaTable>(L(), -1);
    lua_pop(L(), 1);
    return t;
}

void LuaState::Collect() { lua_gc(L(), LUA_GCCOLLECT, 0); }

bool LuaState::WouldDestroyOwner(const engine::Object* target) const {
    const engine::Component* owner = m_owner.Get();
    if (!owner || !target) return false;
    if (target == owner) return true;
    // A scene object takes its components and its children with it.
    for (const engine::Transform* t = owner->transform(); t; t = t->parent())
        if (target == t->gameObject()) return true;
    return false;
}

}  // namespace keel::luahost
