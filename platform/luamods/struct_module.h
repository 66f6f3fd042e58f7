// The `struct` Lua module: packs Lua numbers and strings into C-struct-like byte strings and back.
//
// Scripts call struct.pack(fmt, ...) -> string, struct.unpack(fmt, s [, i]) -> values..., next
// position, and struct.size(fmt) -> byte count. The host opens it once per state before any script
// runs, e.g. `keel::luamods::luaopen_struct(L); lua_pop(L, 1);`, after which both the global
// `struct` and require("struct") give the module table. Main thread only (one lua_State); the
// module keeps no state of its own.
//
// Format: blanks are ignored; `<` little, `>` big endian (native at the start); `!n` sets the
// maximum alignment to n, a power of 2 (`!` alone: the alignment C gives a double in a struct, at
// least sizeof(int); 1 at the start); `x` a zero pad byte; `b B h H l L T` signed/unsigned char,
// short, long and size_t, native sizes; `i[n] I[n]` signed/unsigned integers of n bytes (default
// sizeof(int), at most 32); `f d` float and double; `s` a zero-terminated string; `c[n]` exactly n
// bytes (default 1); `c0` takes its length from the string when packing and from the previously
// unpacked number when unpacking (that number is then not returned). An item of size k is aligned
// to min(k, maximum alignment) from the start of the string; strings are never aligned. Packed
// integers keep the low-order bits of the number's integer part (NaN and infinities give 0), bytes
// past the eighth being sign fill; unpacking reads the value from the low eight bytes.
// Malformed formats, short data and impossible sizes raise Lua errors.
#pragma once

struct lua_State;

namespace keel::luamods {

// Opens the module in the Lua 5.1 way: registers the global `struct` and package.loaded.struct,
// leaves the module table on the stack and returns 1. Usable as a lua_CFunction (package.preload).
// A C++ symbol (not extern "C"): the module is linked into the host, never loaded from a library.
int luaopen_struct(lua_State* L);

}  // namespace keel::luamods
