#pragma once
// `keel serve`: serves an update folder over HTTP for development, until interrupted.
//
//   keel serve build/release/content/demo/server --port 8080 --host 127.0.0.1
//
// Prints the URL it serves; exit code 0 after Ctrl-C or SIGTERM, 1 when it cannot serve.

#include <CLI/CLI.hpp>

namespace keel::app {

// Adds the subcommand; its callback stores the process exit code in *exitCode.
void AddServeCommand(CLI::App& app, int* exitCode);

}  // namespace keel::app
