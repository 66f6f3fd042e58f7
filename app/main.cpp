// keel: the client shell's executable and its developer tools.
#include <CLI/CLI.hpp>

#include "app/lua_command.h"
#include "app/nrbf_command.h"
#include "app/pack_command.h"
#include "app/run_command.h"
#include "app/serve_command.h"

int main(int argc, char** argv) {
    CLI::App app{"keel: the native client shell of the game"};
    app.require_subcommand(1);
    int exitCode = 0;
    keel::app::AddRunCommand(app, &exitCode);
    keel::app::AddLuaCommand(app, &exitCode);
    keel::app::AddNrbfCommands(app);
    keel::app::AddPackCommand(app, &exitCode);
    keel::app::AddServeCommand(app, &exitCode);
    CLI11_PARSE(app, argc, argv);
    return exitCode;
}
