#pragma once
// `keel lua`: runs one Lua file in a fresh script host, for script authors and tests.
//
//   keel lua tests/lua/all_modules.lua one two      -- arg[0] is the file, arg[1] "one" ...
//   keel lua --max-frames 600 --dt 0.02 tools/check.lua
//   keel lua --main content/demo/Lua/main.lua       -- then Main, as the client runs it
//
// The host has every native module and every script-visible class, as the game's host does;
// scripts next to the file load with require, and so do LuaSocket's Lua files (require
// "socket"), from the folder `keel pack --lua-socket` takes them from (--lua-socket, Debian's by
// default). arg is set as the stand-alone interpreter sets it; arg[-1] is a shell command that
// runs `keel lua`, so a script can start a child interpreter. The file runs at once; then frames are stepped on
// the manual clock (--dt seconds each) while any script routine is running, at most
// --max-frames. Exit code 0 when everything ran without an error-level log line; 1 after a Lua
// error (logged with its traceback), an error logged by the script, or hitting the frame cap;
// Engine.Application.Quit(code) ends the run with that code.

#include <CLI/CLI.hpp>

namespace keel::app {

// Adds the subcommand; its callback stores the process exit code in *exitCode.
void AddLuaCommand(CLI::App& app, int* exitCode);

}  // namespace keel::app
