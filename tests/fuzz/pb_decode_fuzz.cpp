// libFuzzer target: pb.decode of arbitrary bytes against types covering every field kind, plus
// pb.slice format reads and pb.load of the bytes as a descriptor set. Errors are expected; crashes,
// hangs and sanitizer reports are not. Each input gets a fresh Lua state (closed afterwards, so
// the leak checker sees everything freed); the schema is compiled once and loaded as bytes.
//
//   cmake --preset fuzz && cmake --build --preset fuzz --target pb_decode_fuzz
//   ./build/fuzz/tests/fuzz/pb_decode_fuzz -max_total_time=300
#include <cstddef>
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "platform/luamods/pb_module.h"

namespace {

// Compiles the schema once; returns the descriptor set bytes.
const char* const COMPILE = R"(
    local protoc = require "protoc"
    protoc.include_imports = true
    return protoc:compile([[
      syntax = "proto3";
      enum Color { RED = 0; GREEN = 1; }
      message Item { int32 id = 1; string name = 2; repeated Item children = 3; }
      message All {
        int32 i32 = 1; int64 i64 = 2; uint32 u32 = 3; uint64 u64 = 4; sint32 s32 = 5; sint64 s64 = 6;
        fixed32 f32 = 7; fixed64 f64 = 8; sfixed32 sf32 = 9; sfixed64 sf64 = 10; float fl = 11;
        double db = 12; bool b = 13; string s = 14; bytes by = 15; Color c = 16; Item item = 17;
        repeated int32 packed = 18; repeated Item items = 19; map<string, Item> m = 20;
        map<int64, Color> mc = 21; oneof pick { string text = 22; Item inner = 23; }
        repeated double ds = 24; repeated sint64 ss = 25; All self = 26;
      }
    ]]) .. protoc:compile([[
      syntax = "proto2";
      message Old { optional group G = 1 { optional int32 x = 2; optional Old again = 3; }
                    repeated fixed32 r = 4 [packed = true]; optional string s = 5 [default = "d"]; }
    ]], "old.proto")
)";

const char* const RUN = R"(
    local data, set = ...
    local pb = require "pb"
    local slice = require "pb.slice"
    assert(pb.load(set))
    local formats = {"v", "s", "d", "q", "vsv", "ijuIJU", "xyXY", "fF", "b", "@v*v", "s+", "c"}
    do
      pb.option(#data % 2 == 0 and "use_default_values" or "enum_as_value")
      pb.option(#data % 3 == 0 and "int64_as_string" or "int64_as_number")
      pb.option(#data % 5 == 0 and "decode_default_message" or "decode_default_array")
      pcall(pb.decode, "All", data)
      pcall(pb.decode, "Old", data)
      pcall(pb.decode, "Item", data)
      local ok, t = pcall(pb.decode, "All", data)
      if ok then pcall(pb.encode, "All", t) end
      local s = slice.new(data)
      local fmt = formats[(data:byte(1) or 0) % #formats + 1]
      pcall(s.unpack, s, fmt, 1, 2)
      pcall(s.enter, s)
      local old = pb.state(nil)
      pcall(pb.load, data)
      pb.state(old)
    end
)";

lua_State* NewState() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    keel::luamods::PreloadPbModules(L);
    return L;
}

const std::string& Schema() {
    static const std::string set = [] {
        lua_State* L = NewState();
        if (luaL_dostring(L, COMPILE) != 0) __builtin_trap();
        size_t len;
        const char* s = lua_tolstring(L, -1, &len);
        std::string bytes(s, len);
        lua_close(L);
        return bytes;
    }();
    return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& set = Schema();
    lua_State* L = NewState();
    if (luaL_loadstring(L, RUN) != 0) __builtin_trap();
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    lua_pushlstring(L, set.data(), set.size());
    if (lua_pcall(L, 2, 0, 0) != 0) __builtin_trap();   // every risky call above is protected
    lua_close(L);
    return 0;
}
