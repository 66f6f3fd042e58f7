#pragma once
// Test mixin: a LuaState beside a fixture's engine, with helpers to run code, read the value of an
// expression and hand an engine object to the scripts as a global. Derive after the engine
// fixture, so the state goes before the engine does.
//
//   class ButtonsLua : public UiTest, public LuaScripting { ... };
//   Global("ok", button);  RunLua("ok.interactable = false");  Eval<bool>("ok.interactable");

#include <string>

#include "platform/luahost/luahost.h"

namespace keel::testing {

class LuaScripting {
protected:
    void RunLua(const std::string& code) { lua.DoString(code, "test"); }
    template <class T>
    T Eval(const std::string& expression) {
        RunLua("__result = " + expression);
        lua_getglobal(lua.L(), "__result");
        T v = luahost::Check<T>(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return v;
    }
    template <class T>
    void Global(const char* name, T* object) {
        luahost::PushObject(lua.L(), object);
        lua_setglobal(lua.L(), name);
    }

    luahost::LuaState lua;
};

}  // namespace keel::testing
