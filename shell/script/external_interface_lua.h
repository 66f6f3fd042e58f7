#pragma once
// The Lua binding of ExternalInterface: ExternalInterface.instance and the methods CallMethod,
// CallReturnMethod (text or nil), CallNativeMethod, CallNativeReturnMethod (text or nil) and
// OnSdkMessage. Activity failures raise a Lua error. Called by the script host's Bind. Main
// thread only.
//
//   RegisterExternalInterface(lua.L());
//   -- Lua: local answer = ExternalInterface.instance:CallReturnMethod("getInfo", "{}")

struct lua_State;

namespace keel::shell {

void RegisterExternalInterface(lua_State* L);

}  // namespace keel::shell
