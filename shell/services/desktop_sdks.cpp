// ConfigureDesktopSdks: package settings into the simulators.
#include "shell/services/desktop_sdks.h"

#include "platform/sdk/desktop_ads.h"

namespace keel::shell {

void ConfigureDesktopSdks(const PackageSettings& settings) {
    if (auto* ads = dynamic_cast<sdk::DesktopAds*>(&sdk::AdSdk::Current())) {
        if (auto load = sdk::ParseAdLoadOutcome(settings.adLoad)) ads->SetLoadOutcome(*load);
        if (auto show = sdk::ParseAdShowOutcome(settings.adShow)) ads->SetShowOutcome(*show);
    }
}

}  // namespace keel::shell
