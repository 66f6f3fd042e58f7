#pragma once
// Test fixture: an engine on a manual clock with a fresh LuaState, and helpers to run code and
// read results.

#include <memory>
#include <string>

#include "platform/luahost/luahost.h"
#include "tests/platform/engine/engine_fixture.h"

namespace keel::testing {

class LuaTest : public EngineTest {
protected:
    LuaTest() : lua(std::make_unique<luahost::LuaState>()) {}

    lua_State* L() { return lua->L(); }
    void Run(const std::string& code) { lua->DoString(code, "test"); }
    // The value of a Lua expression.
    template <class T>
    T Eval(const std::string& expression) {
        Run("__result = " + expression);
        lua_getglobal(L(), "__result");
        T v = luahost::Check<T>(L(), -1);
        lua_pop(L(), 1);
        return v;
    }
    // The message of the Lua error the code raises ("" when it raises none).
    std::string ErrorOf(const std::string& code) {
        try {
            Run(code);
        } catch (const luahost::LuaError& e) {
            return e.message();
        }
        return "";
    }

    std::unique_ptr<luahost::LuaState> lua;
};

}  // namespace keel::testing
