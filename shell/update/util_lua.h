#pragma once
// The script face of `Util`: a static class (no instances) whose members come from several
// binding files. RegisterUtil adds the checksums and the byte scramblers; any other file adds
// its own with RegisterUtilMembers, before or after, since registering the class again adds
// members.
//
//   RegisterUtil(lua.L());
//   -- Lua: Util.GetStrMd5("abc"), Util.EncryptBytes(data), Util.luaInfo = "..."
//   constexpr luahost::Member SDK[] = {KEEL_LUA_FUNCTION(Util, quickSDKOper)};
//   RegisterUtilMembers(lua.L(), SDK);              // from the SDK's binding file
//
// Main thread only, like the state.

#include <span>

#include "platform/luahost/class_binding.h"

namespace keel::shell {

// Adds static members to the Lua class `Util`, creating it on first use.
void RegisterUtilMembers(lua_State* L, std::span<const luahost::Member> members);

// Util.md5file, GetStrMd5, EncryptAndDecryptBytes, EncryptBytes, DecryptBytes, Encrypt,
// Decrypt, luaInfo (read, write) and exitGame.
void RegisterUtil(lua_State* L);

}  // namespace keel::shell
