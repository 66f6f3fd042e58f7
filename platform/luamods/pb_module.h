#pragma once
// Openers of the protobuf Lua modules: the message codec `pb`, its low-level helpers
// (`pb.io`, `pb.conv`, `pb.buffer`, `pb.slice`, `pb.unsafe`) and the run-time .proto compiler
// `protoc`.
//
// The script host registers them in package.preload under "pb.io", "pb.conv", "pb.buffer",
// "pb.slice", "pb.unsafe", "pb" and "protoc", so scripts load them with require:
//   lua_getglobal(L, "package"); lua_getfield(L, -1, "preload");
//   lua_pushcfunction(L, luaopen_pb); lua_setfield(L, -2, "pb");   // ... one per module
//   -- Lua: local pb = require "pb"; local protoc = require "protoc"
// Each opener returns the module table. A lua_State is single-threaded: use the modules only on
// the thread that owns the state. `protoc` requires "pb" itself.

extern "C" {
struct lua_State;
int luaopen_pb(lua_State* L);
int luaopen_pb_io(lua_State* L);
int luaopen_pb_conv(lua_State* L);
int luaopen_pb_buffer(lua_State* L);
int luaopen_pb_slice(lua_State* L);
int luaopen_pb_unsafe(lua_State* L);
int luaopen_protoc(lua_State* L);
}

namespace keel::luamods {

// Puts every opener above into package.preload under its module name.
void PreloadPbModules(lua_State* L);

}  // namespace keel::luamods
