#pragma once
// Internal to luahost: the installers LuaState runs when it is created.

#include <string_view>

extern "C" {
#include <lua.h>
}

namespace keel::luahost {
class ScriptReader;
}

namespace keel::luahost::detail {

// Loads a script through the reader and pushes its chunk (0), or pushes a message and returns
// LUA_ERRFILE when the script is not found or the load error (LUA_ERRSYNTAX ...).
int LoadScript(lua_State* L, ScriptReader& reader, std::string_view scriptName);

// print, Log.Info / Log.Warning / Log.Error (lua_log.cpp).
void RegisterLogger(lua_State* L);
// Profiler.Start / Stop / Report / Clear (lua_profiler_lua.cpp).
void RegisterProfiler(lua_State* L);
// ScriptFiles.GetText, `require` and `dofile` through the reader (script_reader_lua.cpp).
void RegisterScriptFiles(lua_State* L);
// Engine.Object, Component, Behaviour, ScriptComponent, AsyncOperation, Routine, IsNull
// (engine_lua.cpp).
void RegisterEngineCore(lua_State* L);
// Engine.GameObject, Transform, RectTransform, Animator and the Object statics
// (engine_scene_lua.cpp).
void RegisterSceneTypes(lua_State* L);
// Engine.Time, Application, Screen, Preferences, Input (engine_app_lua.cpp).
void RegisterApplicationTypes(lua_State* L);
// Engine.AssetBundle, its requests and manifest, and the asset kinds (engine_assets_lua.cpp).
void RegisterAssetTypes(lua_State* L);
// Engine.AudioSource (engine_audio_lua.cpp).
void RegisterAudioTypes(lua_State* L);
// Engine.ParticleSystem, ParticleDrawer, MeshDrawer (engine_effects_lua.cpp).
void RegisterEffectTypes(lua_State* L);
// The stack index of the property name while a property setter runs inside running, the
// __newindex of a bound class's instances or class table; 0 for any other function
// (class_binding.cpp).
int PropertyNameIndex(lua_CFunction running);
// Leaves the text of the error value at 1 alone on the stack: a string or number as it is, else
// its __tostring, else "(error object is a table value)" and the like. Run it protected, since
// __tostring may fail (lua_error.cpp).
int ErrorText(lua_State* L);
// report(message, traceback) for the base scripts: logs like ReportLuaError (lua_error.cpp).
int ReportScriptError(lua_State* L);
// Value types and per-frame events; leaves the table of event firing functions (base_scripts.cpp).
void RunBaseScripts(lua_State* L);

}  // namespace keel::luahost::detail
