// `keel serve`: the static file server from the command line.
#include "app/serve_command.h"

#include <memory>

#include "app/serve/static_file_server.h"
#include "app/serve_until_stopped.h"

namespace keel::app {
namespace {

int Serve(const StaticServerOptions& options) {
    return ServeUntilStopped<StaticFileServer>("keel serve", options, [&](StaticFileServer& server) {
        return "serving " + options.root.string() + " at " + server.url();
    });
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
