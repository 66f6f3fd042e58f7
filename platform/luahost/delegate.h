#pragma once
// The delegate factory: a Lua function as a C++ callback.
//
// The std::function holds the function reference; the reference is released when the last
// copy of the callback goes. A Lua error inside the callback is logged (ReportLuaError) and
// the callback returns R{}: a script error loses that one event, never the caller's frame.
//
//   std::function<void(int)> onClick = MakeDelegate<void, int>(state.GetFunction("OnClick"));
//   onClick(3);
//
// A bound function taking std::function<R(A...)> gets one from a Lua function argument through
// Check (nil gives an empty std::function with Opt). Main thread only.

#include <functional>
#include <memory>
#include <type_traits>

#include "platform/luahost/lua_error.h"
#include "platform/luahost/lua_ref.h"

namespace keel::luahost {

template <class R, class... A>
std::function<R(A...)> MakeDelegate(std::shared_ptr<LuaFunction> fn) {
    if (!fn) return {};
    return [fn = std::move(fn)](A... args) -> R {
        try {
            if constexpr (std::is_void_v<R>)
                fn->Call(args...);
            else
                return fn->template Invoke<R>(args...);
        } catch (const LuaError& e) {
            ReportLuaError(e);
        }
        if constexpr (!std::is_void_v<R>) return R{};
    };
}

template <class R, class... A>
struct Stack<std::function<R(A...)>> {
    static std::function<R(A...)> Check(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TFUNCTION) detail::TypeError(L, i, "function");
        return MakeDelegate<R, A...>(std::make_shared<LuaFunction>(L, i));
    }
};

}  // namespace keel::luahost
