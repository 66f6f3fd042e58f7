#pragma once
// Errors between Lua and C++, in both directions.
//
// Lua -> C++: a protected call that fails throws LuaError (message + traceback); the frame-loop
// edge (per-frame driver, routines, delegates) catches it and logs it with ReportLuaError.
// C++ -> Lua: a bound function runs inside Guard; an exception it throws becomes a Lua error
// once every C++ object of the call is gone. ArgError reads
// "bad argument #2 to 'LoadResource' (string expected, got nil)".
//
//   try { fn->Call(); } catch (const LuaError& e) { ReportLuaError(e); }
//
// Main thread only, like the state the errors come from.

#include <stdexcept>
#include <string>

extern "C" {
#include <lua.h>
}

namespace keel::luahost {

class LuaError : public std::runtime_error {
public:
    LuaError(const std::string& message, std::string traceback)
        : std::runtime_error(message), m_traceback(std::move(traceback)) {}
    std::string message() const { return what(); }
    // "stack traceback:\n\t..." of the Lua stack where the error was raised; may be empty.
    const std::string& traceback() const { return m_traceback; }

private:
    std::string m_traceback;
};

// A bad argument to a bound function; index is its place on the Lua stack (a method's self is 1).
class ArgError : public std::exception {
public:
    ArgError(int index, std::string detail) : m_index(index), m_detail(std::move(detail)) {}
    int index() const { return m_index; }
    const char* what() const noexcept override { return m_detail.c_str(); }

private:
    int m_index;
    std::string m_detail;
};

// Logs a Lua error to the engine log at error level: the message, a new line, the traceback.
void ReportLuaError(const LuaError& error);

namespace detail {
// Pushes the Lua error message for an exception the guard caught.
void PushArgErrorMessage(lua_State* L, const ArgError& e);
void PushExceptionMessage(lua_State* L, const std::exception& e);

// Runs fn(L); an exception it throws is raised as a Lua error (with the caller's position)
// after the catch block has ended, so no C++ destructor is skipped. Lua errors pass through.
// Costs nothing while nothing is thrown.
template <class Fn>
int RunGuarded(lua_State* L, Fn fn) {
    try {
        return fn(L);
    } catch (const ArgError& e) {
        PushArgErrorMessage(L, e);
    } catch (const std::exception& e) {
        PushExceptionMessage(L, e);
    }
    return lua_error(L);
}

// RunGuarded for a function chosen at run time (overload dispatch, routines).
int GuardCall(lua_State* L, lua_CFunction fn);
}  // namespace detail

// A lua_CFunction running F inside the guard (F is called directly, so it can be inlined).
template <lua_CFunction F>
int Guard(lua_State* L) {
    return detail::RunGuarded(L, [](lua_State* s) { return F(s); });
}

}  // namespace keel::luahost
