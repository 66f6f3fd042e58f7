#pragma once
// RunStop: ends a run of the frame loop on SIGINT or SIGTERM, or when a deadline in real time
// passes, even while a script is busy: the signal sets a Lua hook that raises an error at the
// script's next instruction, as the stand-alone Lua interpreter does. Code the JIT compiled runs
// no hooks, so a run that has not ended 3 s after the stop, or a second signal, ends the process
// at once with the same exit code.
//
//   RunStop::Install(seconds > 0 ? seconds + 1 : 0, ClientScriptState);
//   while (!RunStop::ExitCode()) engine.Tick();
//   RunStop::Uninstall(ClientScriptState());   // before the scripts are shut down
//
// Main thread only (signals arriving on other threads are passed on to it).

#include <lua.hpp>

namespace keel::app {

class RunStop {
public:
    static constexpr int INTERRUPTED = 130;  // SIGINT, as shells report it
    static constexpr int TERMINATED = 143;   // SIGTERM
    static constexpr int OVERRUN = 124;      // the deadline passed while a frame was still busy

    // Installs the handlers; deadlineSeconds > 0 arms the watchdog that many seconds from now.
    // scripts names the script state to interrupt when a stop comes (nullptr: none); it is
    // called from the signal handler, so it may only read pointers.
    static void Install(double deadlineSeconds, lua_State* (*scripts)());
    // Restores the default handlers, disarms the watchdog and removes the hook from current (the
    // live script state, or nullptr), so the scripts can be shut down normally.
    static void Uninstall(lua_State* current);
    // 0 while the run may go on, else the exit code of the reason it must end.
    static int ExitCode();
};

// The script host's (LuaClient's) virtual machine, or nullptr; reads pointers only.
lua_State* ClientScriptState();

}  // namespace keel::app
