// Fatal-signal reports: everything the handler needs is prepared at install time.
#include "platform/sdk/fatal_signal_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/sdk/log_tail.h"
#include "platform/sdk/signal_safe_write.h"

namespace keel::sdk {
namespace {

// Leaves a text report behind when one of the signals below kills the process. Installing copies
// the folder and application identifier into fixed buffers, saves the actions in force and sets
// the handler; the handler builds a file name from those buffers, writes the report and raises the
// signal again. Uninstalling puts the saved actions back, so the shared state describes one
// installation at a time.
struct FatalSignal {
    int number;
    const char* name;
};
constexpr FatalSignal SIGNALS[] = {{SIGSEGV, "SIGSEGV"},
                                   {SIGBUS, "SIGBUS"},
                                   {SIGFPE, "SIGFPE"},
                                   {SIGILL, "SIGILL"},
                                   {SIGABRT, "SIGABRT"}};
constexpr size_t SIGNAL_COUNT = std::size(SIGNALS);
constexpr size_t PATH_BYTES = 3072;
constexpr int MAX_FRAMES = 64;

char g_folder[PATH_BYTES];
char g_appId[128];
// Filled and read by the same index as SIGNALS, so each signal gets its own earlier action back.
struct sigaction g_previous[SIGNAL_COUNT];
bool g_installed = false;
std::vector<char> g_altStack;
stack_t g_previousAltStack;

const char* SignalName(int number) {
    for (const FatalSignal& s : SIGNALS)
        if (s.number == number) return s.name;
    return "?";
}

void WriteReport(int number) {
    // The extra 64 bytes hold the file name: "/crash-" (7), up to 20 digits of seconds, "-", the
    // pid and ".txt" (4).
    char path[PATH_BYTES + 64];
    char digits[24];
    std::strcpy(path, g_folder);
    std::strcat(path, "/crash-");
    FormatDecimal(static_cast<long long>(::time(nullptr)), digits);
    std::strcat(path, digits);
    std::strcat(path, "-");
    FormatDecimal(::getpid(), digits);
    std::strcat(path, digits);
    std::strcat(path, ".txt");
    // Without a file there is no report, but the caller still raises the signal.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    SafeWriteText(fd, "Keel crash report\nsignal: ");
    SafeWriteNumber(fd, number);
    SafeWriteText(fd, " ");
    SafeWriteText(fd, SignalName(number));
    SafeWriteText(fd, "\napp: ");
    SafeWriteText(fd, g_appId);
    SafeWriteText(fd, "\npid: ");
    SafeWriteNumber(fd, ::getpid());
    SafeWriteText(fd, "\nbacktrace:\n");
    void* frames[MAX_FRAMES];
    const int count = ::backtrace(frames, MAX_FRAMES);
    ::backtrace_symbols_fd(frames, count, fd);
    SafeWriteText(fd, "last log lines:\n");
    LogTail::WriteTo(fd);
    ::fsync(fd);
    ::close(fd);
}

void OnFatalSignal(int number) {
    WriteReport(number);
    // The handler was installed once-only (SA_RESETHAND): the default action ends the process,
    // at the faulting instruction again on return, or through this re-raise.
    ::raise(number);
}

}  // namespace

bool InstallFatalSignalReport(const std::string& folder, const std::string& appId) {
    // A length of 3071 still fits with its NUL. Refusing comes before the uninstall, so an earlier
    // installation stays in force.
    if (folder.size() >= PATH_BYTES) return false;
    // Installing twice would otherwise save our own handler as the previous action, and replace
    // the alternate stack while it is still registered.
    UninstallFatalSignalReport();
    std::strcpy(g_folder, folder.c_str());
    // Identifiers over 127 characters are cut; strncpy writes no NUL then, so the next line does.
    std::strncpy(g_appId, appId.c_str(), sizeof g_appId - 1);
    g_appId[sizeof g_appId - 1] = '\0';
    // The first backtrace loads the unwinder (which allocates): never inside the handler.
    void* warm[1];
    ::backtrace(warm, 1);
    g_altStack.assign(std::max<size_t>(SIGSTKSZ, 64 * 1024), 0);
    stack_t alt{};
    alt.ss_sp = g_altStack.data();
    alt.ss_size = g_altStack.size();
    ::sigaltstack(&alt, &g_previousAltStack);
    struct sigaction action {};
    action.sa_handler = &OnFatalSignal;
    // SA_NODEFER keeps the signal unblocked inside the handler, so the re-raise acts at once.
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < SIGNAL_COUNT; ++i)
        ::sigaction(SIGNALS[i].number, &action, &g_previous[i]);
    g_installed = true;
    return true;
}

void UninstallFatalSignalReport() {
    // Without an installation g_previous holds nothing worth restoring.
    if (!g_installed) return;
    for (size_t i = 0; i < SIGNAL_COUNT; ++i)
        ::sigaction(SIGNALS[i].number, &g_previous[i], nullptr);
    ::sigaltstack(&g_previousAltStack, nullptr);
    g_installed = false;
}

}  // namespace keel::sdk
