#pragma once
// ConfigureDesktopSdks: gives the desktop SDK simulators the outcomes the package settings
// choose ("adLoad", "adShow", "channelInit", "channelLogin", "channelPay",
// "channelExitDialog"); SDKs that are not the desktop simulators are left alone, and an
// empty setting keeps the simulator's default.
//
//   ConfigureDesktopSdks(PackageSettings::Get());   // keel run, before the boot scene
//
// Main thread only. The settings were checked when they were read.

#include "shell/base/package_settings.h"

namespace keel::shell {

void ConfigureDesktopSdks(const PackageSettings& settings);

}  // namespace keel::shell
