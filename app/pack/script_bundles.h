#pragma once
// Script bundles: where the script reader looks for a script (bundle and asset names), and the
// bundles holding a source tree's scripts with the Lua-side files of LuaSocket.
//
//   ScriptLocation at = LocateScript("game/ui/Login");   // {"lua_game_ui", "Login.lua.bytes"}
//   auto bundles = ScriptBundles(CollectScripts(src / "Lua", "/usr/share/lua/5.1"));
//
// A script's name is its path below the script folder without ".lua". A name without "/" goes
// to the bundle "lua"; otherwise to "lua_" + its folder part, lower-cased, "/" replaced by "_".
// The asset is the file part with ".lua" (unless present) and ".bytes" appended; its bytes are
// the script's. Any thread.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/asset_bundle_writer.h"

namespace keel::app::pack {

struct ScriptLocation {
    std::string bundle;
    std::string asset;
};

struct ScriptSource {
    std::string name;            // "game/ui/Login"
    std::filesystem::path file;  // the .lua file
};

ScriptLocation LocateScript(std::string_view name);

// Every *.lua file below scriptFolder, then LuaSocket's socket.lua, ltn12.lua, mime.lua and
// socket/*.lua from luaSocketFolder. PackError naming a missing LuaSocket file.
std::vector<ScriptSource> CollectScripts(const std::filesystem::path& scriptFolder,
                                         const std::filesystem::path& luaSocketFolder);

// The script bundles by name, each with its scripts as text assets. PackError naming both files
// when two scripts land on the same bundle and asset, and naming the script when its folder
// holds a '.'.
std::map<std::string, engine::AssetBundleWriter> ScriptBundles(
    const std::vector<ScriptSource>& scripts);

}  // namespace keel::app::pack
