#pragma once
// `keel demo-server`: runs the demo's login-and-echo game server until interrupted.
//
//   keel demo-server --port 9000 --host 127.0.0.1
//
// Prints the address it listens at and a line per connection, login and close; exit code 0
// after Ctrl-C or SIGTERM, 1 when it cannot listen.

#include <CLI/CLI.hpp>

namespace keel::app {

// Adds the subcommand; its callback stores the process exit code in *exitCode.
void AddDemoServerCommand(CLI::App& app, int* exitCode);

}  // namespace keel::app
