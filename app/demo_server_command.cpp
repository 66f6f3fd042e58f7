// `keel demo-server`: the demo game server from the command line.
#include "app/demo_server_command.h"

#include <iostream>
#include <memory>
#include <string>

#include "app/demo_server/demo_server.h"
#include "app/serve_until_stopped.h"

namespace keel::app {
namespace {

int ServeGame(DemoServerOptions options) {
    options.log = [](const std::string& line) { std::cout << line << std::endl; };
    return ServeUntilStopped<DemoServer>("keel demo-server", options, [](DemoServer& server) {
        return "listening at " + server.host() + " port " + std::to_string(server.port());
    });
}

}  // namespace

void AddDemoServerCommand(CLI::App& app, int* exitCode) {
    auto options = std::make_shared<DemoServerOptions>();
    CLI::App* cmd = app.add_subcommand("demo-server", "run the demo's login-and-echo game server");
    cmd->add_option("--port", options->port, "the port (0: any free port)")->capture_default_str();
    cmd->add_option("--host", options->host, "the address to listen on")->capture_default_str();
    cmd->callback([options, exitCode] { *exitCode = ServeGame(*options); });
}

}  // namespace keel::app
