#pragma once
// ForgetStaleDemoContent: the demo's version numbers stay 1.0 and 1.1 while its content changes
// from build to build, so a data folder filled by an older build would claim 1.1 and keep that
// build's files (no update runs between equal versions). The built-in demo run records which
// build filled its data folder and, when another build finds it, drops the folder's version and
// staging so that the first-run copy and the update run afresh. Preferences stay.
//
//   ForgetStaleDemoContent(dataFolder, packageFolder, serverFolder);   // before the boot
//
// Main thread, before the engine starts.

#include <string>

namespace keel::app {

// The name of the record in the data folder.
inline constexpr const char* DEMO_BUILD_STAMP = ".keel-demo-build";

// True when older content was dropped (and logged).
bool ForgetStaleDemoContent(const std::string& dataFolder, const std::string& packageFolder,
                            const std::string& serverFolder);

}  // namespace keel::app
