#pragma once
// CrashReporter: the crash-reporting SDK as the game sees it. Once initialised with the
// application identifier and told to catch uncaught errors, it reports fatal signals and the
// engine's uncaught exceptions (log lines at level exception); ReportError sends one error.
//
//   CrashReporter& r = CrashReporter::Current();
//   r.Init("0123456789"); r.SetDebugMode(false); r.CatchUncaught();
//
// Main thread, but for ReportError (any thread). The desktop build uses DesktopCrashReporter
// (desktop_crash_reporter.h); Current() owns the SDK object.

#include <memory>
#include <string>
#include <string_view>

namespace keel::sdk {

class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    virtual void Init(const std::string& appId) = 0;
    virtual void SetDebugMode(bool on) = 0;
    // Switches on the reports of fatal signals and uncaught exceptions.
    virtual void CatchUncaught() = 0;
    virtual void ReportError(std::string_view message, std::string_view stackTrace) = 0;

    static CrashReporter& Current();
    static void SetCurrent(std::unique_ptr<CrashReporter> sdk);
};

}  // namespace keel::sdk
