// `keel serve`: the static file server from the command line.
#include "app/serve_command.h"

#include <csignal>
#include <iostream>
#include <memory>

#include "app/serve/static_file_server.h"

namespace keel::app {
namespace {

int Serve(const StaticServerOptions& options) {
    // The serving threads inherit the blocked signals; this thread waits for them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    StaticFileServer server(options);
    std::string error;
    if (!server.Start(&error)) {
        std::cerr << "keel serve: " << error << "\n";
        return 1;
    }
    std::cout << "keel serve: serving " << options.root.string() << " at " << server.url()
              << std::endl;
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
    return 0;
}

}  // namespace

void AddServeCommand(CLI::App& app, int* exitCode) {
    auto options = std::make_shared<StaticServerOptions>();
    CLI::App* cmd = app.add_subcommand("serve", "serve an update folder over HTTP (development)");
    cmd->add_option("DIR", options->root, "the folder to serve")->required();
    cmd->add_option("--port", options->port, "the port (0: any free port)")->capture_default_str();
    cmd->add_option("--host", options->host, "the address to listen on")->capture_default_str();
    cmd->callback([options, exitCode] { *exitCode = Serve(*options); });
}

}  // namespace keel::app
