#pragma once
// The Lua binding of NetworkManager: registers the global NetworkManager (NetworkManager.Instance,
// read and write; ConnectServer, IsConnected, Disconnect, SendMessage, SendConnect, CallMethod,
// OnInit, Unload; the static AddEvent). Called by the script host's Bind. Main thread only.
//
//   RegisterNetworkManager(lua.L());
//   -- Lua: NetworkManager.Instance:ConnectServer("127.0.0.1", 9000, onOk, onFail)

struct lua_State;

namespace keel::shell {

void RegisterNetworkManager(lua_State* L);

}  // namespace keel::shell
