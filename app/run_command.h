#pragma once
// `keel run`: boots the client shell on a package folder and a writable folder and runs the
// frame loop until the run ends (frame or time limit, or a quit request).
//
//   keel run --package build/release/content/demo/package --frames 600 --fixed-dt 0.02
//
// Exit code 0 after a normal end; non-zero with a one-line reason otherwise.

#include <CLI/CLI.hpp>

namespace keel::app {

// Adds the subcommand; its callback stores the process exit code in *exitCode.
void AddRunCommand(CLI::App& app, int* exitCode);

}  // namespace keel::app
