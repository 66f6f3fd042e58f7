#pragma once
// The Lua face of the desktop activity: functions under Native.DesktopActivity that act on the
// running activity when it is a DesktopActivity (an error otherwise).
//
//   RegisterDesktopActivityLua(L);
//   -- Lua: Native.DesktopActivity.SetHandler("getDeviceId", function(text) return "desk-1" end)
//   --      Native.DesktopActivity.SetAnswer("OnGameMessage", nil, {'{"method_name":"x"}'})
//   --      for _, c in ipairs(Native.DesktopActivity.Calls()) do print(c.method, c.text) end
//
// Main thread only. A handler holds its script function until it is replaced or removed.

struct lua_State;

namespace keel::native {

void RegisterDesktopActivityLua(lua_State* L);

}  // namespace keel::native
