#pragma once
// The script face of ByteBuffer: registers the Lua class `ByteBuffer` in a state.
//
//   RegisterByteBuffer(lua.L());
//   -- Lua: local b = ByteBuffer.New(); b:WriteShort(1001); local r = ByteBuffer.New(b:ToBytes())
//
// Byte arrays are Lua strings. Integer writes take a number's integer part wrapped to the field's
// width (WriteByte(-1) writes FF); a long beyond 2^53 reads back rounded. Buffers are shared:
// alive while Lua or C++ (Push of a std::shared_ptr<ByteBuffer>) holds them. Main thread only.

struct lua_State;

namespace keel::shell {

void RegisterByteBuffer(lua_State* L);

}  // namespace keel::shell
