#pragma once
// The `keel nrbf` and `keel xml` tool commands: print a binary (NRBF) stream or an XML form as
// JSON, either as the raw record graph or as a typed configuration/table.
//
//   keel nrbf dump FILE                       the record graph
//   keel nrbf dump --as AssetBundleConfig FILE
//   keel xml dump --as BuffData FILE
//
// A file that cannot be read or decoded prints the reader's error on stderr and exits with 1.
// Called from main on the main thread.

#include <iosfwd>
#include <string>

#include <CLI/CLI.hpp>

namespace keel::app {

// Registers the `nrbf` and `xml` subcommands; their callbacks store the exit code in *exitCode.
void AddNrbfCommands(CLI::App& app, int* exitCode);

// The commands' bodies: write the JSON to `out` (or the error to `err`) and return the exit code.
// `as` is empty for the record graph (binary form only), else a class name.
int RunNrbfDump(const std::string& file, const std::string& as, std::ostream& out, std::ostream& err);
int RunXmlDump(const std::string& file, const std::string& as, std::ostream& out, std::ostream& err);

}  // namespace keel::app
