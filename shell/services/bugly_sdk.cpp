// BuglySDK: crash reporting on at start.
#include "shell/services/bugly_sdk.h"

#include "platform/sdk/crash_reporter.h"
#include "shell/base/package_settings.h"

namespace keel::shell {

void BuglySDK::Start() {
    sdk::CrashReporter& reporter = sdk::CrashReporter::Current();
    reporter.Init(PackageSettings::Get().crashReportAppId);
    reporter.SetDebugMode(false);
    reporter.CatchUncaught();
}

}  // namespace keel::shell
