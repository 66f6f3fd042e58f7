// `keel lua`: a script host whose entry is the given file, stepped on the manual clock.
#include "app/lua_command.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/run_stop.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "shell/script/lua_client.h"
#include "shell/script/lua_const.h"

namespace keel::app {
namespace {

struct LuaOptions {
    std::string file;
    int maxFrames = 100000;
    double dt = 0.02;
    bool callMain = false;
};

// The game's host, with the file in place of main.lua (and Main only when asked for).
class ScriptRunner final : public shell::LuaClient {
public:
    ScriptRunner(std::string script, std::string path, std::vector<std::string> args, bool callMain)
        : m_script(std::move(script)),
          m_path(std::move(path)),
          m_args(std::move(args)),
          m_callMain(callMain) {}

protected:
    void StartMain() override {
        lua_State* L = luaState->L();
        lua_createtable(L, static_cast<int>(m_args.size()), 1);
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
        auto* host = engine::GameObject::Create("LuaClient")
                         ->AddComponent<ScriptRunner>(file.filename().string(), o.file,
                                                      std::move(args), o.callMain);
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
    cmd->add_option("file", options->file, "The Lua file (arguments after it go to arg)")
        ->required();
    cmd->prefix_command();
    cmd->callback([cmd, options, exitCode] { *exitCode = RunLua(*options, cmd->remaining()); });
}

}  // namespace keel::app
