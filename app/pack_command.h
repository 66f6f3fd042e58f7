#pragma once
// `keel pack SRC OUT`: the content build. Reads the source tree SRC and writes the update
// server's folder OUT/server and the installed package OUT/package (see README, "Content build").
//
//   keel pack content/demo build/release/content/demo [--lua-socket /usr/share/lua/5.1]
//   keel pack --new-signing-key update.key         # once; then sign each build with it:
//   keel pack content/demo out --signing-key update.key
//   keel pack --list-components
//
// Exit code 0 with a one-line summary on stdout; 1 with "keel pack: <file>: <reason>" on stderr;
// 2 when SRC or OUT is not given. On a terminal, a build taking more than a few seconds shows
// a progress line on stderr.
// Called from main on the main thread.

#include <CLI/CLI.hpp>
#include <iosfwd>

#include "app/pack/content_build.h"

namespace keel::app {

// Adds the subcommand; its callback stores the process exit code in *exitCode.
void AddPackCommand(CLI::App& app, int* exitCode);

// The command's body: builds, reports to out or err, returns the exit code.
int RunPack(const pack::PackOptions& options, std::ostream& out, std::ostream& err);

}  // namespace keel::app
