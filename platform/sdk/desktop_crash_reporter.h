#pragma once
// DesktopCrashReporter: the crash-reporting SDK of desktop runs. Reports are text files in the
// folder "crashreports" of the writable data folder: "crash-<seconds>-<pid>.txt" for a fatal
// signal (fatal_signal_report.h) and "error-<milliseconds>-<n>.txt" for an error (the message,
// its stack trace and the last log lines). Calls are recorded in the SDK call log ("crash").
//
//   DesktopCrashReporter r;  r.Init("0123456789");  r.CatchUncaught();
//   Log::CaughtException("frame");   // -> crashreports/error-...-1.txt
//
// Main thread, but for ReportError (any thread). At most MAX_ERROR_REPORTS error reports are
// written per run; the rest are counted on stderr. An identifier that is not 10 lower-case hex
// characters is warned about. The reporter owns its log listener and signal handlers and
// removes them when it goes.

#include <atomic>
#include <mutex>
#include <string>

#include "platform/sdk/crash_reporter.h"

namespace keel::sdk {

inline constexpr const char* CRASH_REPORT_FOLDER = "crashreports";

class DesktopCrashReporter : public CrashReporter {
public:
    static constexpr int MAX_ERROR_REPORTS = 50;

    ~DesktopCrashReporter() override;
    void Init(const std::string& appId) override;
    void SetDebugMode(bool on) override;
    void CatchUncaught() override;
    void ReportError(std::string_view message, std::string_view stackTrace) override;

    // The folder reports go to (set by CatchUncaught; empty before).
    std::string folder() const;

private:
    mutable std::mutex m_lock;
    std::string m_appId;
    std::string m_folder;
    bool m_debug = false;
    int m_listener = 0;
    std::atomic<int> m_reports{0};
};

}  // namespace keel::sdk
