// RunStop: signal handlers, the real-time watchdog (SIGALRM) and the interrupting Lua hook.
#include "app/run_stop.h"

#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <csignal>

#include "shell/script/lua_client.h"

namespace keel::app {
namespace {

volatile std::sig_atomic_t g_exitCode = 0;
lua_State* (*volatile g_scripts)() = nullptr;
lua_State* volatile g_hooked = nullptr;
pthread_t g_mainThread;

constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGALRM};

// Raises an error at every call, return and instruction until the run removes the hook, so a
// script that catches the error cannot carry on for long.
void StopHook(lua_State* L, lua_Debug*) { luaL_error(L, "run stopped (interrupted)"); }

void Arm() {
    lua_State* L = g_scripts ? g_scripts() : nullptr;
    if (L) lua_sethook(L, StopHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
    g_hooked = L;
}

void SetTimer(double seconds) {
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(seconds);
    timer.it_value.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1e6);
    setitimer(ITIMER_REAL, &timer, nullptr);
}

// A loop the JIT compiled runs no hooks: if the run has not ended this long after the stop,
// the process ends at once.
constexpr double FORCE_AFTER_SECONDS = 3;

void OnSignal(int sig) {
    if (!pthread_equal(pthread_self(), g_mainThread)) {
        pthread_kill(g_mainThread, sig);
        return;
    }
    if (g_exitCode != 0) {  // asked again, or the run did not end in time: end now
        static const char MESSAGE[] = "keel: stopped at once (a script did not give way)\n";
        (void)!write(STDERR_FILENO, MESSAGE, sizeof MESSAGE - 1);
        _exit(g_exitCode);
    }
    g_exitCode = sig == SIGINT ? RunStop::INTERRUPTED
                 : sig == SIGTERM ? RunStop::TERMINATED
                                  : RunStop::OVERRUN;
    Arm();
    SetTimer(FORCE_AFTER_SECONDS);
}

}  // namespace

void RunStop::Install(double deadlineSeconds, lua_State* (*scripts)()) {
    g_mainThread = pthread_self();
    g_exitCode = 0;
    g_scripts = scripts;
    g_hooked = nullptr;
    for (int sig : SIGNALS) std::signal(sig, OnSignal);
    if (deadlineSeconds > 0) SetTimer(deadlineSeconds);
}

void RunStop::Uninstall(lua_State* current) {
    SetTimer(0);
    for (int sig : SIGNALS) std::signal(sig, SIG_DFL);
    if (current && current == g_hooked) lua_sethook(current, nullptr, 0, 0);
    g_hooked = nullptr;
    g_scripts = nullptr;
}

int RunStop::ExitCode() { return g_exitCode; }

lua_State* ClientScriptState() {
    luahost::LuaState* state = shell::LuaClient::GetMainState();
    return state ? state->L() : nullptr;
}

}  // namespace keel::app
