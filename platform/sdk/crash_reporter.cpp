// The crash-reporting SDK in use.
#include "platform/sdk/crash_reporter.h"

#include "platform/sdk/current_sdk.h"
#include "platform/sdk/desktop_crash_reporter.h"

namespace keel::sdk {

// Ties CrashReporter's static accessors to one CurrentSdk slot, which holds a DesktopCrashReporter
// until another is set; passing null puts a new one back.
CrashReporter& CrashReporter::Current() { return CurrentSdk<CrashReporter, DesktopCrashReporter>::Get(); }

void CrashReporter::SetCurrent(std::unique_ptr<CrashReporter> sdk) { CurrentSdk<CrashReporter, DesktopCrashReporter>::Set(std::move(sdk)); }

}  // namespace keel::sdk
