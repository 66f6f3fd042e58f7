#pragma once
// References from C++ to Lua values: LuaFunction, LuaTable, and LuaValue for calls whose
// arguments are only known at run time.
//
// A reference is "live" while it is present, not disposed and its state is open; test IsLive
// before calling. Dispose releases the registry reference exactly once (the destructor does it
// when nobody did); a call on a reference that is not live does nothing and logs a warning.
//
//   std::shared_ptr<LuaFunction> f = state.GetFunction("OnLevelWasLoaded");
//   if (IsLive(f)) f->Call(3);                  // throws LuaError on a Lua error
//   int n = f->Invoke<int>("x", 2.5, someObject);
//   f->Dispose();
//
// Shared ownership: whoever keeps the shared_ptr keeps the reference. Main thread only.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <functional>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "platform/luahost/convert.h"
#include "platform/luahost/state_core.h"

namespace keel::luahost {

class LuaRef {
public:
    // References the value at index of L (any thread of the state).
    LuaRef(lua_State* L, int index);
    virtual ~LuaRef();
    LuaRef(const LuaRef&) = delete;
    LuaRef& operator=(const LuaRef&) = delete;

    bool IsLive() const { return m_ref != LUA_NOREF && m_core->L != nullptr; }
    bool IsDisposed() const { return m_ref == LUA_NOREF; }
    // Releases the registry reference; later calls do nothing.
    void Dispose();
    // Pushes the value onto L (nil when not live); false when not live.
    bool PushValue(lua_State* L) const;
    // The main state, or nullptr once it is closed.
    lua_State* state() const { return m_core->L; }

protected:
    // Pushes the traceback handler and the value on the main state (see detail::ProtectedCall);
    // nullptr, after logging a warning, when not live.
    lua_State* BeginCall(const char* what) const {
        if (!IsLive()) [[unlikely]] {
            WarnNotLive(what);
            return nullptr;
        }
        lua_State* L = m_core->L;
        detail::PushTracebackHandler(*m_core, L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
        return L;
    }
    detail::StateCore& core() const { return *m_core; }

private:
    [[gnu::cold]] void WarnNotLive(const char* what) const;

    std::shared_ptr<detail::StateCore> m_core;
    int m_ref = LUA_NOREF;
};

// A value of a run-time type for a call: nil by default, else anything Push accepts.
class LuaValue {
public:
    LuaValue() = default;
    LuaValue(std::nullptr_t) {}  // NOLINT: implicit, nil keeps its place in an argument list
    LuaValue(const char* text) : LuaValue(std::string(text ? text : "")) {}  // NOLINT
    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, LuaValue>)
    LuaValue(T value)  // NOLINT: implicit, like the values it stands for
        : m_push([v = std::move(value)](lua_State* L) { luahost::Push(L, v); }) {}
    void Push(lua_State* L) const {
        if (m_push) m_push(L); else lua_pushnil(L);
    }

private:
    std::function<void(lua_State*)> m_push;
};

class LuaFunction final : public LuaRef {
public:
    using LuaRef::LuaRef;

    // Calls with the arguments, results discarded. Throws LuaError.
    template <class... A>
    void Call(const A&... args) {
        lua_State* L = BeginCall("call");
        if (!L) return;
        (luahost::Push(L, args), ...);
        detail::ProtectedCall(core(), L, sizeof...(A), 0);
    }
    void CallWith(std::span<const LuaValue> args);

    // Calls and converts the first result (R{} when the reference is not live). Throws
    // LuaError, also when the result does not convert.
    template <class R, class... A>
    R Invoke(const A&... args) {
        lua_State* L = BeginCall("call");
        if (!L) return R{};
        (luahost::Push(L, args), ...);
        detail::ProtectedCall(core(), L, sizeof...(A), 1);
        return ConvertResult<R>(L);
    }

private:
    // Converts the result on top and pops it with the handler below it.
    template <class R>
    static R ConvertResult(lua_State* L) {
        try {
            R result = Check<R>(L, -1);
            lua_pop(L, 2);
            return result;
        } catch (const ArgError& e) {
            lua_pop(L, 2);
            throw LuaError(std::string("bad result (") + e.what() + ")", "");
        }
    }
};

class LuaTable final : public LuaRef {
public:
    using LuaRef::LuaRef;

    // The field converted to T; fallback when the field is nil or the reference not live.
    // Throws LuaError when the field does not convert.
    template <class T>
    T Get(const char* key, T fallback = T{}) const {
        lua_State* L = PushField(key);
        if (!L) return fallback;
        const int top = lua_gettop(L) - 2;
        try {
            T v = Opt<T>(L, -1, fallback);
            lua_settop(L, top);
            return v;
        } catch (const ArgError& e) {
            lua_settop(L, top);
            throw LuaError(std::string("bad field '") + key + "' (" + e.what() + ")", "");
        }
    }
    template <class T>
    void Set(const char* key, const T& value) {
        lua_State* L = state();
        if (!L) return;
        if (!PushValue(L)) {
            lua_pop(L, 1);
            return;
        }
        luahost::Push(L, value);
        lua_setfield(L, -2, key);
        lua_pop(L, 1);
    }
    // The function in the field, or nullptr.
    std::shared_ptr<LuaFunction> GetFunction(const char* key) const;

private:
    lua_State* PushField(const char* key) const;  // pushes table and field; nullptr when not live
};

template <class T>
bool IsLive(const std::shared_ptr<T>& ref) {
    return ref && ref->IsLive();
}

// Lua functions and tables as arguments and results: the value itself; a nil or absent value
// checks as nullptr.
template <class T>
struct Stack<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<LuaRef, T>>> {
    static void Push(lua_State* L, const std::shared_ptr<T>& ref) {
        if (ref) ref->PushValue(L); else lua_pushnil(L);
    }
    static std::shared_ptr<T> Check(lua_State* L, int i) {
        constexpr bool function = std::is_same_v<T, LuaFunction>;
        if (lua_isnoneornil(L, i)) return nullptr;
        if (lua_type(L, i) != (function ? LUA_TFUNCTION : LUA_TTABLE))
            detail::TypeError(L, i, function ? "function" : "table");
        return std::make_shared<T>(L, i);
    }
};

}  // namespace keel::luahost
