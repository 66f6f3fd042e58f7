// keel: the client shell's executable and its developer tools.
//
// Exit codes common to every command: 0 done (and for help and --version), 2 a bad command line;
// each command documents its own others.
#include <CLI/CLI.hpp>

#include <iostream>

#include "app/demo_server_command.h"
#include "app/lua_command.h"
#include "app/nrbf_command.h"
#include "app/pack_command.h"
#include "app/run_command.h"
#include "app/serve_command.h"

namespace {
constexpr int BAD_COMMAND_LINE = 2;
}

int main(int argc, char** argv) {
    CLI::App app{"keel " KEEL_VERSION ": the native client shell of the game"};
    app.set_version_flag("--version", "keel " KEEL_VERSION);
    app.require_subcommand(0, 1);
    int exitCode = 0;
    keel::app::AddRunCommand(app, &exitCode);
    keel::app::AddLuaCommand(app, &exitCode);
    keel::app::AddNrbfCommands(app, &exitCode);
    keel::app::AddPackCommand(app, &exitCode);
    keel::app::AddServeCommand(app, &exitCode);
    keel::app::AddDemoServerCommand(app, &exitCode);
    auto printHelp = [&app] {  // the whole application's help, even from a subcommand
        std::cout << app.get_formatter()->make_help(&app, "", CLI::AppFormatMode::Normal);
    };
    app.add_subcommand("help", "print the commands and the version")->callback(printHelp);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);  // prints the message, or the help or version asked for
        return code == 0 ? 0 : BAD_COMMAND_LINE;
    }
    if (app.get_subcommands().empty()) printHelp();
    return exitCode;
}
