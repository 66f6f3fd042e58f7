// Native.DesktopActivity: answers, handlers, messages and the call record from Lua.
#include "platform/native/desktop_activity_lua.h"

#include <memory>

#include "platform/luahost/luahost.h"
#include "platform/native/desktop_activity.h"

namespace keel::native {
namespace {

using namespace keel::luahost;

std::shared_ptr<DesktopActivity> Desktop() {
    auto activity = std::dynamic_pointer_cast<DesktopActivity>(CurrentActivity());
    if (!activity) throw std::runtime_error("the running activity is not the desktop activity");
    return activity;
}

// SetAnswer(method, result or nil, {messages...} or nil)
int DesktopActivity_SetAnswer(lua_State* L) {
    std::string method = Check<std::string>(L, 1);
    DesktopActivity::Answer answer;
    answer.result = Check<std::optional<std::string>>(L, 2);
    if (!lua_isnoneornil(L, 3)) answer.messages = Check<std::vector<std::string>>(L, 3);
    Desktop()->SetAnswer(method, std::move(answer));
    return 0;
}

// SetHandler(method, function(text) return text or nil end); nil removes the method.
int DesktopActivity_SetHandler(lua_State* L) {
    std::string method = Check<std::string>(L, 1);
    DesktopActivity::Handler handler;
    if (!lua_isnoneornil(L, 2)) {
        if (lua_type(L, 2) != LUA_TFUNCTION) throw ArgError(2, "function expected");
        auto fn = std::make_shared<LuaFunction>(L, 2);
        // Script errors travel up as activity failures (the caller's script sees them).
        handler = [fn](const std::string& text) {
            return fn->Invoke<std::optional<std::string>>(text);
        };
    }
    Desktop()->SetHandler(method, std::move(handler));
    return 0;
}

// LoadAnswers(json): raises the reason when the text is refused.
int DesktopActivity_LoadAnswers(lua_State* L) {
    std::string error;
    if (!Desktop()->LoadAnswers(Check<std::string_view>(L, 1), &error))
        throw std::runtime_error(error);
    return 0;
}

int DesktopActivity_Send(lua_State* L) {
    Desktop()->Send(Check<std::string>(L, 1));
    return 0;
}

// Calls() -> {{method=, text=, forText=}, ...} in call order
int DesktopActivity_Calls(lua_State* L) {
    const auto& calls = Desktop()->calls();
    lua_createtable(L, static_cast<int>(calls.size()), 0);
    for (size_t i = 0; i < calls.size(); ++i) {
        lua_createtable(L, 0, 3);
        Push(L, calls[i].method);
        lua_setfield(L, -2, "method");
        Push(L, calls[i].text);
        lua_setfield(L, -2, "text");
        Push(L, calls[i].forText);
        lua_setfield(L, -2, "forText");
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int DesktopActivity_ClearCalls(lua_State*) {
    Desktop()->ClearCalls();
    return 0;
}

constexpr Member FUNCTIONS[] = {
    KEEL_LUA_FUNCTION(DesktopActivity, SetAnswer),   KEEL_LUA_FUNCTION(DesktopActivity, SetHandler),
    KEEL_LUA_FUNCTION(DesktopActivity, LoadAnswers), KEEL_LUA_FUNCTION(DesktopActivity, Send),
    KEEL_LUA_FUNCTION(DesktopActivity, Calls),       KEEL_LUA_FUNCTION(DesktopActivity, ClearCalls),
};

}  // namespace

void RegisterDesktopActivityLua(lua_State* L) {
    RegisterFunctions(L, "Native.DesktopActivity", FUNCTIONS);
}

}  // namespace keel::native
