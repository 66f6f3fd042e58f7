#pragma once
// The script face of `Util`, a static class whose members come from several binding files:
// RegisterUtil adds the checksums and scramblers; other files add theirs with
// RegisterUtilMembers, in either order (registering the class again adds members).
//
//   RegisterUtil(lua.L());                       -- Lua: Util.GetStrMd5("abc"), Util.luaInfo
//   RegisterUtilMembers(lua.L(), SDK_MEMBERS);   // e.g. {KEEL_LUA_FUNCTION(Util, quickSDKOper)}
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
