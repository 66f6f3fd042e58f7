#pragma once
// Fatal-signal reports: handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT that write
// "crash-<unix seconds>-<pid>.txt" into a folder (the signal, the application identifier, a
// backtrace and the last log lines of LogTail) with async-signal-safe calls, then let the
// signal end the process as it would have (the default action, so the exit status shows it).
//
//   InstallFatalSignalReport("/data/crashreports", "0123456789");
//   ...
//   UninstallFatalSignalReport();   // the previous handlers come back
//
// Install and Uninstall: main thread. On that thread the handlers run on an alternate stack of
// their own, so its stack overflow is reported too. Folders of 3 KiB or more are refused (false).

#include <string>

namespace keel::sdk {

bool InstallFatalSignalReport(const std::string& folder, const std::string& appId);
void UninstallFatalSignalReport();

}  // namespace keel::sdk
