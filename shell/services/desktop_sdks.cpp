// ConfigureDesktopSdks: package settings into the simulators.
#include "shell/services/desktop_sdks.h"

#include "platform/sdk/desktop_ads.h"
#include "platform/sdk/desktop_channel.h"

namespace keel::shell {

// Passes the package's texts to the ad and channel simulators, each only when the dynamic_cast
// shows that it is the SDK in use. A text that parses to no outcome leaves that setting of the
// simulator untouched.
void ConfigureDesktopSdks(const PackageSettings& settings) {
    if (auto* ads = dynamic_cast<sdk::DesktopAds*>(&sdk::AdSdk::Current())) {
        if (auto load = sdk::ParseAdLoadOutcome(settings.adLoad)) ads->SetLoadOutcome(*load);
        if (auto show = sdk::ParseAdShowOutcome(settings.adShow)) ads->SetShowOutcome(*show);
    }
    if (auto* channel = dynamic_cast<sdk::DesktopChannel*>(&sdk::ChannelSdk::Current())) {
        if (auto init = sdk::ParseChannelInitOutcome(settings.channelInit))
            channel->SetInitOutcome(*init);
        if (auto login = sdk::ParseChannelLoginOutcome(settings.channelLogin))
            channel->SetLoginOutcome(*login);
        if (auto pay = sdk::ParseChannelPayOutcome(settings.channelPay))
            channel->SetPayOutcome(*pay);
        // Empty is tested first because the comparison would turn it into false. After that only
        // the exact text "true" gives true; "True" gives false.
        if (!settings.channelExitDialog.empty())
            channel->SetExitDialog(settings.channelExitDialog == "true");
    }
}

}  // namespace keel::shell
