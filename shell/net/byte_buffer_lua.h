#pragma once
// The script face of ByteBuffer: registers the Lua class `ByteBuffer` in a state.
//
//   RegisterByteBuffer(lua.L());
//   -- Lua: local b = ByteBuffer.New(); b:WriteShort(1001); b:WriteString("hi")
//   --      local r = ByteBuffer.New(b:ToBytes()); local id = r:ReadShort()
//
// Buffers are shared objects: a buffer C++ pushes (Push(L, std::shared_ptr<ByteBuffer>)) stays
// alive while Lua or C++ holds it. Main thread only, like the state.

struct lua_State;

namespace keel::shell {

void RegisterByteBuffer(lua_State* L);

}  // namespace keel::shell
