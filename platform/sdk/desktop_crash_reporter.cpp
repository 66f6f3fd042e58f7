// DesktopCrashReporter: error reports and the fatal-signal handlers in the data folder.
#include "platform/sdk/desktop_crash_reporter.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/sdk/app_id.h"
#include "platform/sdk/current_sdk.h"
#include "platform/sdk/fatal_signal_report.h"
#include "platform/sdk/log_tail.h"
#include "platform/sdk/sdk_call_log.h"

namespace keel::sdk {

using engine::Log;
using engine::LogType;

// Writes a text file for each reported error and sets up the fatal-signal report. CatchUncaught
// switches this on: it prepares the folder, installs the signal report and adds a log listener
// that feeds LogTail and passes exceptions to ReportError. Init belongs before it, because the
// signal report is given the identifier known at that moment. The identifier, folder and debug
// flag are guarded by m_lock, as ReportError may run on any thread. The destructor removes the
// listener, which holds a plain pointer to this object, and the signal report, if they were set
// up.
DesktopCrashReporter::~DesktopCrashReporter() {
    if (m_listener) {
        Log::RemoveListener(m_listener);
        UninstallFatalSignalReport();
    }
}

void DesktopCrashReporter::Init(const std::string& appId) {
    SdkCallLog::Record("crash", "Init", {{"appId", appId}});
    if (!IsHexAppId(appId, 10, HexCase::Lower))
        Log::Warning("Crash reporting: the application identifier \"" + appId +
                     "\" is not 10 lower-case hex characters");
    // Taken only after the warning, so no log call is made under the lock: the log listener can
    // lead to ReportError, which takes the same lock.
    std::lock_guard lock(m_lock);
    m_appId = appId;
}

void DesktopCrashReporter::SetDebugMode(bool on) {
    SdkCallLog::Record("crash", "SetDebugMode", {{"on", on}});
    std::lock_guard lock(m_lock);
    m_debug = on;
}

void DesktopCrashReporter::CatchUncaught() {
    SdkCallLog::Record("crash", "CatchUncaught");
    // A second listener would note each line twice and report each exception twice.
    if (m_listener) return;
    const std::string folder = engine::Application::WritableFolder() + "/" + CRASH_REPORT_FOLDER;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string appId;
    {
        std::lock_guard lock(m_lock);
        m_folder = folder;
        appId = m_appId;
    }
    // If the folder could not be made, the signal report is not installed at all. The log listener
    // is added either way.
    if (ec || !InstallFatalSignalReport(folder, appId))
        Log::Error("Crash reporting: cannot use the report folder " + folder);
    // Every line feeds the tail of the reports; uncaught exceptions become reports.
    m_listener = Log::AddThreadedListener(
        [this](std::string_view text, std::string_view trace, LogType type) {
            // Noted before ReportError runs, so the report's last log lines can include the
            // exception itself.
            LogTail::Note(std::string("[") + Log::LevelName(type) + "] " + std::string(text));
            if (type == LogType::Exception) ReportError(text, trace);
        });
}

std::string DesktopCrashReporter::folder() const {
    std::lock_guard lock(m_lock);
    return m_folder;
}

void DesktopCrashReporter::ReportError(std::string_view message, std::string_view stackTrace) {
    SdkCallLog::Record("crash", "ReportError", {{"message", std::string(message)}});
    // Counted before the checks below, so reports made before CatchUncaught also use up part of
    // the limit.
    const int n = ++m_reports;
    std::string folder, appId;
    bool debug;
    {
        // Copies the shared values, so the slow file work runs without the lock.
        std::lock_guard lock(m_lock);
        folder = m_folder;
        appId = m_appId;
        debug = m_debug;
    }
    if (folder.empty()) return;  // not switched on yet: recorded only
    // No engine log from here: this runs inside a log listener.
    if (n > MAX_ERROR_REPORTS) {
        std::fprintf(stderr, "Crash reporting: error report %d not written (at most %d a run)\n", n,
                     MAX_ERROR_REPORTS);
        return;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // The number keeps names apart when two errors fall in the same millisecond, as in
    // "error-1700000000000-1.txt" and "error-1700000000000-2.txt".
    const std::string path =
        folder + "/error-" + std::to_string(ms.count()) + "-" + std::to_string(n) + ".txt";
    std::ofstream out(path, std::ios::binary);
    // A line end is added only if the trace lacks one, so the next heading starts on its own line;
    // an empty trace leaves a blank line.
    out << "Keel error report\napp: " << appId << "\nmessage: " << message << "\nstack trace:\n"
        << stackTrace << (stackTrace.ends_with('\n') ? "" : "\n") << "last log lines:\n";
    for (const std::string& line : LogTail::Lines()) out << line << '\n';
    out.flush();
    if (!out)
        std::fprintf(stderr, "Crash reporting: cannot write %s\n", path.c_str());
    else if (debug)
        std::fprintf(stderr, "Crash reporting: wrote %s\n", path.c_str());
}

CrashReporter& CrashReporter::Current() {
    return CurrentSdk<CrashReporter, DesktopCrashReporter>::Get();
}

void CrashReporter::SetCurrent(std::unique_ptr<CrashReporter> sdk) {
    // Destroying the replaced reporter also takes down its listener and signal report, so the new
    // one needs its own Init and CatchUncaught.
    CurrentSdk<CrashReporter, DesktopCrashReporter>::Set(std::move(sdk));
}

}  // namespace keel::sdk
