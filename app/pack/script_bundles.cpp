// Script bundles: grouping scripts into bundles where the script reader looks for them.
#include "app/pack/script_bundles.h"

#include <memory>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/pack/pack_error.h"
#include "app/pack/pack_files.h"
#include "platform/engine/asset_kinds.h"
#include "platform/luahost/script_reader.h"

namespace keel::app::pack {

namespace fs = std::filesystem;

namespace {

constexpr const char* LUA_SUFFIX = ".lua";
constexpr const char* LUA_SOCKET_FILES[] = {"socket.lua", "ltn12.lua", "mime.lua"};
constexpr const char* LUA_SOCKET_FOLDER = "socket";

bool IsScriptName(const std::string& path) { return engine::HasSuffix(path, LUA_SUFFIX); }

std::string WithoutSuffix(const std::string& path) {
    return path.substr(0, path.size() - std::string_view(LUA_SUFFIX).size());
}

// Compiles a script without running it: PackError with the compiler's "file:line: message".
void Compile(lua_State* L, const ScriptSource& s, const std::string& text) {
    std::string chunk = "@" + s.file.string();
    if (luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str()) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        // The message starts with the file name already; keep only "line: message".
        if (message.starts_with(s.file.string() + ":"))
            message.erase(0, s.file.string().size() + 1);
        throw PackError(s.file.string(), "line " + message);
    }
    lua_pop(L, 1);
}

}  // namespace

std::vector<ScriptSource> CollectScripts(const fs::path& scriptFolder, const fs::path& sourceTree,
                                         const fs::path& luaSocketFolder) {
    std::vector<ScriptSource> scripts;
    for (const std::string& rel : ListFiles(scriptFolder, sourceTree))
        if (IsScriptName(rel)) scripts.push_back({WithoutSuffix(rel), scriptFolder / rel});
    for (const char* name : LUA_SOCKET_FILES) {
        fs::path file = luaSocketFolder / name;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            throw PackError(file.string(), "missing file (LuaSocket's Lua side)");
        scripts.push_back({WithoutSuffix(name), file});
    }
    for (const std::string& rel : ListFiles(luaSocketFolder / LUA_SOCKET_FOLDER))
        if (IsScriptName(rel))
            scripts.push_back({std::string(LUA_SOCKET_FOLDER) + "/" + WithoutSuffix(rel),
                               luaSocketFolder / LUA_SOCKET_FOLDER / rel});
    return scripts;
}

std::map<std::string, engine::AssetBundleWriter> ScriptBundles(
    const std::vector<ScriptSource>& scripts) {
    std::map<std::string, engine::AssetBundleWriter> bundles;
    std::map<std::pair<std::string, std::string>, const ScriptSource*> placed;
    std::unique_ptr<lua_State, void (*)(lua_State*)> compiler(luaL_newstate(), lua_close);
    if (!compiler) throw PackError("Lua", "can't create a Lua state to compile the scripts");
    for (const ScriptSource& s : scripts) {
        const luahost::ScriptReader::Location at = luahost::ScriptReader::Locate(s.name);
        // The script reader registers each bundle under its name up to the last '.', so a dotted
        // folder would be unreachable or would hide another folder's bundle.
        if (at.bundle.find('.') != std::string::npos)
            throw PackError(s.file.string(),
                            "a script folder name can't hold '.' (bundle '" + at.bundle + "')");
        auto [it, fresh] = placed.emplace(std::pair(at.bundle, at.asset), &s);
        if (!fresh)
            throw PackError(s.file.string(), "listed twice: this file and " +
                                                 it->second->file.string() + " both become " +
                                                 at.bundle + "/" + at.asset);
        std::string text = ReadWholeFile(s.file);
        Compile(compiler.get(), s, text);
        bundles[at.bundle].Add(at.asset, engine::AssetKind::Text, std::move(text));
    }
    return bundles;
}

}  // namespace keel::app::pack
