#pragma once
// Script bundles: the bundles holding a source tree's scripts with the Lua-side files of LuaSocket.
//
//   auto bundles = ScriptBundles(CollectScripts(src / "Lua", src, "/usr/share/lua/5.1"));
//
// A script's name is its path below the script folder without ".lua"; it is packed where the
// script reader looks for it (luahost::ScriptReader::Locate: "game/ui/Login" is the asset
// "Login.lua.bytes" of the bundle "lua_game_ui"). Any thread.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/asset_bundle_writer.h"

namespace keel::app::pack {

struct ScriptSource {
    std::string name;            // "game/ui/Login"
    std::filesystem::path file;  // the .lua file
};

// Every *.lua file below scriptFolder (suffix in any letter case; links must stay inside
// sourceTree), then LuaSocket's socket.lua, ltn12.lua, mime.lua and socket/*.lua from
// luaSocketFolder. PackError naming a missing LuaSocket file.
std::vector<ScriptSource> CollectScripts(const std::filesystem::path& scriptFolder,
                                         const std::filesystem::path& sourceTree,
                                         const std::filesystem::path& luaSocketFolder);

// The script bundles by name, each with its scripts as text assets, each compiled first.
// PackError naming both files when two scripts land on the same bundle and asset, and naming
// the script when its folder holds a '.' or it does not compile (with the line).
std::map<std::string, engine::AssetBundleWriter> ScriptBundles(
    const std::vector<ScriptSource>& scripts);

}  // namespace keel::app::pack
