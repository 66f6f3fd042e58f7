// NetworkManager from Lua. Function arguments may be nil (the call is then skipped); an event a
// script posts keeps its argument as a reference to the Lua value, handed back unchanged.
#include "shell/net/network_manager_lua.h"

#include <vector>

#include "platform/luahost/luahost.h"
#include "shell/net/network_manager.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;

NetworkManager* Self(lua_State* L) { return CheckObject<NetworkManager>(L, 1); }

// NetworkManager.Instance (read, write; nil clears it)
int NetworkManager_get_Instance(lua_State* L) {
    PushObject(L, NetworkManager::Instance.Get());
    return 1;
}
int NetworkManager_set_Instance(lua_State* L) {
    NetworkManager::Instance = lua_isnil(L, 1) ? nullptr : CheckObject<NetworkManager>(L, 1);
    return 0;
}
// nm:ConnectServer(host, port, connectFunc, failedFunc)
int NetworkManager_ConnectServer(lua_State* L) {
    NetworkManager* self = Self(L);
    auto host = Check<std::string>(L, 2);
    auto port = Check<int32_t>(L, 3);
    auto connectFunc = Check<std::shared_ptr<LuaFunction>>(L, 4);
    auto failedFunc = Check<std::shared_ptr<LuaFunction>>(L, 5);
    self->ConnectServer(host, port, std::move(connectFunc), std::move(failedFunc));
    return 0;
}
// nm:SendMessage(buffer): the buffer's bytes as they are; the buffer is closed afterwards
int NetworkManager_SendMessage(lua_State* L) {
    Self(L)->SendMessage(*CheckObject<ByteBuffer>(L, 2));
    return 0;
}
// NetworkManager.AddEvent(code, arg, luaTable)
int NetworkManager_AddEvent(lua_State* L) {
    const auto code = Check<int32_t>(L, 1);
    EventArg arg;
    if (!lua_isnoneornil(L, 2)) arg = std::make_shared<LuaRef>(L, 2);
    NetworkManager::AddEvent(code, std::move(arg), Check<std::shared_ptr<LuaTable>>(L, 3));
    return 0;
}
// nm:CallMethod(func, args): args is a sequence (or nil), each element one argument
int NetworkManager_CallMethod(lua_State* L) {
    NetworkManager* self = Self(L);
    auto func = Check<std::string>(L, 2);
    std::vector<LuaValue> args;
    if (!lua_isnoneornil(L, 3)) {
        if (!lua_istable(L, 3)) detail::TypeError(L, 3, "table");
        const int n = static_cast<int>(lua_objlen(L, 3));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, 3, i);
            if (lua_isnil(L, -1)) args.emplace_back();
            else args.emplace_back(std::make_shared<LuaRef>(L, -1));
            lua_pop(L, 1);
        }
    }
    self->CallMethod(func, args);
    return 0;
}

constexpr Member METHODS[] = {
    KEEL_LUA_STATIC_GET(NetworkManager, Instance),
    KEEL_LUA_STATIC_SET(NetworkManager, Instance),
    KEEL_LUA_METHOD(NetworkManager, ConnectServer),
    BoundMethod<&NetworkManager::IsConnected>("IsConnected"),  // nm:IsConnected() -> boolean
    BoundMethod<&NetworkManager::Disconnect>("Disconnect"),    // closes; no event follows
    KEEL_LUA_METHOD(NetworkManager, SendMessage),
    BoundMethod<&NetworkManager::SendConnect>("SendConnect"),  // no effect
    KEEL_LUA_FUNCTION(NetworkManager, AddEvent),
    KEEL_LUA_METHOD(NetworkManager, CallMethod),
    BoundMethod<&NetworkManager::OnInit>("OnInit"),  // calls the global Start
    BoundMethod<&NetworkManager::Unload>("Unload"),  // calls the global Unload
};

}  // namespace

void RegisterNetworkManager(lua_State* L) {
    RegisterClass<NetworkManager, engine::ScriptComponent>(L, "NetworkManager", METHODS);
}

}  // namespace keel::shell
