#pragma once
// The byte objects of pb.buffer ("pb.Buffer", a growable output) and pb.slice ("pb.Slice", a
// read cursor with a stack of nested views), shared by the modules that accept either in place
// of a Lua string.
//
//   std::string_view bytes; if (PbToBytes(L, 2, bytes)) { ... }   // string, slice or buffer
//   PbBuffer* b = PbNewBuffer(L);   // pushes an empty buffer
//
// Both own copies of their bytes. Views borrowed from them last while the object is on the stack
// and unchanged.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/luamods/pb_wire.h"

struct lua_State;
struct luaL_Reg;

namespace keel::luamods {

struct PbBuffer {
    std::string data;
};

struct PbSliceView {
    size_t start;   // offsets into PbSlice::data
    size_t pos;
    size_t end;
};

struct PbSlice {
    std::string data;
    std::vector<PbSliceView> levels;   // never empty; back() is the current view
};

inline constexpr const char* PB_BUFFER_META = "pb.Buffer";
inline constexpr const char* PB_SLICE_META = "pb.Slice";

PbBuffer* PbTestBuffer(lua_State* L, int idx);
PbSlice* PbTestSlice(lua_State* L, int idx);
PbBuffer* PbNewBuffer(lua_State* L);
// A string (numbers excluded), the whole of a buffer, or what is left of a slice's current view.
bool PbToBytes(lua_State* L, int idx, std::string_view& out);
// The userdata at idx when its metatable is the one registered under metaName, else nullptr.
void* PbTestUserdata(lua_State* L, int idx, const char* metaName);
// Registers metaName once, with __gc, __tostring, __len and an __index table of methods
// (terminated by {nullptr, nullptr}).
void PbRegisterMeta(lua_State* L, const char* metaName, int (*gc)(lua_State*),
                    int (*toString)(lua_State*), int (*len)(lua_State*), const luaL_Reg* methods);
// Pushes the module table of a registered metatable: its method table, callable as its `new`.
void PbPushModuleOf(lua_State* L, const char* metaName);
// Pushes a new slice holding a copy of bytes.
PbSlice* PbNewSlice(lua_State* L, std::string_view bytes);
// Register the metatables (both modules need both, to accept either as input).
void PbRegisterBufferMeta(lua_State* L);
void PbRegisterSliceMeta(lua_State* L);

// Format-driven packing shared by b:pack and pb.pack: args from argument `arg` on. "(...)" packs
// its contents as one length-delimited value; "#" takes an offset n (0 <= n <= bytes so far) and
// puts the length of the bytes after the first n in front of them.
// Returns the index of the first unused argument; raises Lua errors on bad formats or values.
int PbPackFormat(lua_State* L, std::string& out, const char* fmt, int arg);
// Format-driven reading shared by s:unpack and pb.unpack; pushes the values, returns their count.
// A value asked for at the end of the view is nil, and ends the reading.
int PbUnpackFormat(lua_State* L, PbSlice& s, const char* fmt, int arg);
// How pb.option ("int64_as_number", "int64_as_string", ...) has 64-bit results handed to Lua.
Int64Mode PbCurrentInt64Mode(lua_State* L);

}  // namespace keel::luamods
