// `keel demo-server`: the demo game server from the command line.
#include "app/demo_server_command.h"

#include <csignal>
#include <iostream>
#include <memory>

#include "app/demo_server/demo_server.h"

namespace keel::app {
namespace {

int ServeGame(DemoServerOptions options) {
    // The server's thread inherits the blocked signals; this thread waits for them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    options.log = [](const std::string& line) { std::cout << line << std::endl; };
    DemoServer server(options);
    std::string error;
    if (!server.Start(&error)) {
        std::cerr << "keel demo-server: " << error << "\n";
        return 1;
    }
    std::cout << "keel demo-server: listening at " << server.host() << " port " << server.port()
              << std::endl;
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
    return 0;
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
