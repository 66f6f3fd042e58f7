#pragma once
// Every native Lua module of the client, registered into a state before any script runs.
//
//   lua_State* L = ...;                       // standard libraries open
//   keel::luamods::OpenLibs(L, /*openLuaSocket=*/true);
//   -- Lua: local pb = require "pb"; local json = require "cjson"; local lpeg = require "lpeg"
//
// Order: the pb family (pb.io, pb.conv, pb.buffer, pb.slice, pb, protoc in package.preload),
// struct (opened), lpeg (opened), cjson and cjson.safe (opened into package.loaded), then, with
// openLuaSocket, the LuaSocket core in package.preload under "socket.l" and "socket.core" (the
// name LuaSocket's socket.lua requires) and the MIME core under "mime.core". Leaves the stack
// as it found it; throws std::runtime_error when an opener fails. Main thread of the state only.

struct lua_State;

namespace keel::luamods {

void OpenLibs(lua_State* L, bool openLuaSocket);

}  // namespace keel::luamods
