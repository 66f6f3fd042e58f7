#pragma once
// The Lua host library: include this one header to host scripts.
//
//   LuaState lua;                                        // lua_state.h
//   InstallScriptRoutines(lua, hostComponent);           // script_routines.h
//   hostObject->AddComponent<LuaLooper>(lua);            // lua_looper.h
//   RegisterClass<Mover, ScriptComponent>(lua.L(), "Game.Mover", MOVER_MEMBERS);  // class_binding.h
//   (MOVER_MEMBERS lists BoundMethod<&Mover::Move>("Move"), ...: member_binding.h)
//   lua.DoFile("main.lua");
//
// See docs/scripting.md for what scripts see. Main thread only.

#include "platform/luahost/class_binding.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/delegate.h"
#include "platform/luahost/lua_error.h"
#include "platform/luahost/lua_looper.h"
#include "platform/luahost/lua_ref.h"
#include "platform/luahost/lua_state.h"
#include "platform/luahost/member_binding.h"
#include "platform/luahost/script_reader.h"
#include "platform/luahost/script_routines.h"
