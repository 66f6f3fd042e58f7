// The Lua face of the script reader: ScriptFiles.GetText, `require` and `dofile`.
#include <stdexcept>
#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "platform/luahost/class_binding.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/host_internal.h"
#include "platform/luahost/lua_state.h"

namespace keel::luahost::detail {
namespace {

ScriptReader& ReaderOf(lua_State* L) { return LuaState::From(L)->reader(); }

// ScriptFiles.GetText(bundle, asset) -> the text asset of a registered bundle, or "".
int ScriptFiles_GetText(lua_State* L) {
    std::string_view bundle = Check<std::string_view>(L, 1);
    std::string_view asset = Check<std::string_view>(L, 2);
    return Push(L, ReaderOf(L).GetText(bundle, asset));
}

constexpr Member SCRIPT_FILES[] = {KEEL_LUA_FUNCTION(ScriptFiles, GetText)};

// A module name as a script name: "game.ui.Login" and "game/ui/Login" are the same script.
std::string ScriptNameOf(std::string_view module) {
    std::string name(module);
    size_t end = name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0 ? name.size() - 4
                                                                                  : name.size();
    for (size_t i = 0; i < end; ++i)
        if (name[i] == '.') name[i] = '/';
    return name;
}

// package.loaders entry: the chunk of the module, or a line for require's "not found" message.
int LoadModule(lua_State* L) {
    std::string name = ScriptNameOf(Check<std::string_view>(L, 1));
    int status = LoadScript(L, ReaderOf(L), name);
    if (status == 0) return 1;
    if (status == LUA_ERRFILE) {
        lua_pop(L, 1);
        lua_pushfstring(L, "\n\tno script '%s' in the script reader", name.c_str());
        return 1;
    }
    throw std::runtime_error("error loading module '" + name + "':\n\t" + lua_tostring(L, -1));
}

int LoadFile(lua_State* L) {
    std::string name(Check<std::string_view>(L, 1));
    if (LoadScript(L, ReaderOf(L), name) != 0) throw std::runtime_error(lua_tostring(L, -1));
    return 1;
}

// dofile(name): runs the script through the reader and returns its results.
int DoFile(lua_State* L) {
    lua_settop(L, 1);
    GuardCall(L, &LoadFile);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

}  // namespace

int LoadScript(lua_State* L, ScriptReader& reader, std::string_view scriptName) {
    std::optional<std::string> code = reader.Read(scriptName);
    std::string chunkName(1, '@');
    chunkName.append(scriptName);
    if (chunkName.size() < 5 || chunkName.compare(chunkName.size() - 4, 4, ".lua") != 0)
        chunkName += ".lua";  // tracebacks read "game/ui/Login.lua:3:"
    if (!code) {
        lua_pushfstring(L, "cannot open script %s", std::string(scriptName).c_str());
        return LUA_ERRFILE;
    }
    return luaL_loadbuffer(L, code->data(), code->size(), chunkName.c_str());
}

void RegisterScriptFiles(lua_State* L) {
    RegisterFunctions(L, "ScriptFiles", SCRIPT_FILES);
    lua_pushcfunction(L, &DoFile);
    lua_setglobal(L, "dofile");
    // require: preloaded modules first, then the reader; nothing from the file system.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_rawgeti(L, -1, 1);
    lua_createtable(L, 2, 0);
    lua_insert(L, -2);
    lua_rawseti(L, -2, 1);
    lua_pushcfunction(L, &Guard<&LoadModule>);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -3, "loaders");
    lua_pop(L, 2);
}

}  // namespace keel::luahost::detail
