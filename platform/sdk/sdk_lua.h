#pragma once
// The Lua face of the SDK simulators: the call log and the outcomes of the desktop SDKs.
//
//   RegisterSdkLua(L);
//   -- Lua: Sdk.DesktopAds.SetLoad("failed"); Sdk.DesktopAds.SetShow("skip")
//   --      Sdk.DesktopChannel.SetLogin("switched"); Sdk.DesktopChannel.SetPay("cancelled")
//   --      Sdk.DesktopChannel.SetInit("failed"); Sdk.DesktopChannel.SetExitDialog(true)
//   --      Sdk.DesktopChannel.SwitchAccount()   -- an account switch now
//   --      for _, c in ipairs(Sdk.CallLog.All()) do print(c.sdk, c.operation, c.args) end  --
//   args: JSON text
//   --      Sdk.CallLog.Clear()
//
// Main thread only. Setting an outcome when the SDK in use is not the desktop simulator, or
// naming an unknown outcome, is a Lua error.

struct lua_State;

namespace keel::sdk {

void RegisterSdkLua(lua_State* L);

}  // namespace keel::sdk
