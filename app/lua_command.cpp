// `keel lua`: a script host whose entry is the given file, stepped on the manual clock.
#include "app/lua_command.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "app/pack/content_build.h"
#include "app/pack/pack_error.h"
#include "app/pack/script_bundles.h"
#include "app/run_stop.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/native/desktop_activity.h"
#include "shell/net/http_util.h"
#include "shell/net/network_manager.h"
#include "shell/script/external_interface.h"
#include "shell/script/lua_client.h"
#include "shell/script/lua_const.h"

namespace keel::app {
namespace {

struct LuaOptions {
    std::string file;
    int maxFrames = 100000;
    double dt = 0.02;
    bool callMain = false;
    std::filesystem::path luaSocketFolder = pack::PackOptions{}.luaSocketFolder;
};

// A shell command that runs `keel lua` (for arg[-1]): this executable, quoted, then "lua".
std::string SelfCommand() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string path = ec ? std::string("keel") : self.string();
    std::string quoted = "'";
    for (char ch : path) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "' lua";
}

// package.loaders entry for LuaSocket's Lua files, by module name ("socket.http"); upvalue 1
// maps their script names ("socket/http") to files.
int LoadLuaSocketFile(lua_State* L) {
    std::string name = luaL_checkstring(L, 1);
    for (char& ch : name)
        if (ch == '.') ch = '/';
    lua_getfield(L, lua_upvalueindex(1), name.c_str());
    if (!lua_isstring(L, -1)) {
        lua_pushfstring(L, "\n\tno LuaSocket file '%s'", name.c_str());
        return 1;
    }
    const char* file = lua_tostring(L, -1);
    if (luaL_loadfile(L, file) != 0)
        luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name.c_str(), file, lua_tostring(L, -1));
    return 1;
}

// Lets require find LuaSocket's Lua files in folder, the ones `keel pack --lua-socket` packs.
// Without them (not installed), require "socket" fails as it would in a game packed without them.
void AddLuaSocketLoader(lua_State* L, const std::filesystem::path& folder) {
    std::vector<pack::ScriptSource> files;
    try {
        files = pack::CollectScripts(folder / "-no-scripts-", {}, folder);
    } catch (const pack::PackError&) {
        return;
    }
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_createtable(L, 0, static_cast<int>(files.size()));
    for (const pack::ScriptSource& f : files) {
        std::string path = f.file.string();
        lua_pushlstring(L, path.data(), path.size());
        lua_setfield(L, -2, f.name.c_str());
    }
    lua_pushcclosure(L, &LoadLuaSocketFile, 1);
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 2);
}

// The game's host, with the file in place of main.lua (and Main only when asked for).
class ScriptRunner final : public shell::LuaClient {
public:
    ScriptRunner(std::string script, std::string path, std::vector<std::string> args, bool callMain,
                 std::filesystem::path luaSocketFolder)
        : m_script(std::move(script)),
          m_path(std::move(path)),
          m_args(std::move(args)),
          m_callMain(callMain),
          m_luaSocketFolder(std::move(luaSocketFolder)) {}

protected:
    // arg as the stand-alone interpreter sets it: arg[0] the script, arg[-1] the interpreter (a
    // command running `keel lua`), arg[1]... the arguments after the script.
    void StartMain() override {
        lua_State* L = luaState->L();
        AddLuaSocketLoader(L, m_luaSocketFolder);
        lua_createtable(L, static_cast<int>(m_args.size()), 2);
        std::string self = SelfCommand();
        lua_pushlstring(L, self.data(), self.size());
        lua_rawseti(L, -2, -1);
        lua_pushlstring(L, m_path.data(), m_path.size());
        lua_rawseti(L, -2, 0);
        for (size_t i = 0; i < m_args.size(); ++i) {
            lua_pushlstring(L, m_args[i].data(), m_args[i].size());
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        lua_setglobal(L, "arg");
        luaState->DoFile(m_script);
        if (m_callMain) CallMain();
    }

private:
    std::string m_script, m_path;
    std::vector<std::string> m_args;
    bool m_callMain;
    std::filesystem::path m_luaSocketFolder;
};

int RunLua(const LuaOptions& o, std::vector<std::string> args) {
    std::filesystem::path file = std::filesystem::absolute(o.file);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        std::cerr << "keel lua: no file " << o.file << "\n";
        return 1;
    }
    int errors = 0;
    int listener = engine::Log::AddMainThreadListener(
        [&errors](std::string_view, std::string_view, engine::LogType type) {
            if (type != engine::LogType::Log && type != engine::LogType::Warning) ++errors;
        });
    int exitCode = 0;
    int stopCode = 0;
    {
        engine::Engine eng(std::make_unique<engine::ManualClock>(o.dt));
        RunStop::Install(0, ClientScriptState);  // Ctrl-C ends even a script busy in its file
        shell::LuaConst::Reset();
        shell::LuaConst::zip = false;
        shell::LuaConst::luaResDir = file.parent_path().string();
        // The desktop activity, answered from the script (Native.DesktopActivity).
        native::SetCurrentActivity(shell::ExternalInterface::MakeDesktopActivity());
        // As the client's boot does: networking and HTTP are there before the scripts start.
        engine::GameObject* hostObject = engine::GameObject::Create("LuaClient");
        hostObject->AddComponent<shell::NetworkManager>();
        hostObject->AddComponent<shell::HttpUtil>();
        auto* host = hostObject->AddComponent<ScriptRunner>(
            file.filename().string(), o.file, std::move(args), o.callMain, o.luaSocketFolder);
        int frames = 0;
        while (host->bInited && eng.scheduler().ActiveCount() > 0 &&
               !engine::Application::QuitRequested() && !RunStop::ExitCode() &&
               frames < o.maxFrames) {
            eng.Tick();
            ++frames;
        }
        RunStop::Uninstall(ClientScriptState());
        stopCode = RunStop::ExitCode();
        if (eng.scheduler().ActiveCount() > 0 && !engine::Application::QuitRequested() &&
            !stopCode) {
            engine::Log::Error("keel lua: routines still running after " + std::to_string(frames) +
                               " frames (--max-frames)");
        }
        eng.Shutdown();
        if (engine::Application::QuitRequested()) exitCode = engine::Application::ExitCode();
    }
    engine::Log::RemoveListener(listener);
    if (stopCode) return stopCode;
    return errors > 0 ? 1 : exitCode;
}

}  // namespace

void AddLuaCommand(CLI::App& app, int* exitCode) {
    auto options = std::make_shared<LuaOptions>();
    CLI::App* cmd = app.add_subcommand("lua", "Run a Lua file in a fresh script host");
    cmd->add_option("--max-frames", options->maxFrames, "Frame cap while routines run")
        ->check(CLI::PositiveNumber);
    cmd->add_option("--dt", options->dt, "Seconds per frame of the manual clock")
        ->check(CLI::PositiveNumber);
    cmd->add_flag("--main", options->callMain, "Then call the global Main, as the client does");
    cmd->add_option("--lua-socket", options->luaSocketFolder,
                    "The folder of LuaSocket's Lua files, as for keel pack");
    cmd->add_option("file", options->file, "The Lua file (arguments after it go to arg)")
        ->required();
    cmd->prefix_command();
    cmd->callback([cmd, options, exitCode] { *exitCode = RunLua(*options, cmd->remaining()); });
}

}  // namespace keel::app
