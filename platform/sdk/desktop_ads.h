#pragma once
// DesktopAds: the reward-video SDK of desktop runs. It answers like a device SDK, later on the
// main thread, with the outcome chosen beforehand (from the package settings or from Lua):
//   load  Ok:       loaded, cached, cached with the ad        Failed: load failed (code 20001)
//   show  Complete: shown, played to the end, reward verified, reward arrived, closed
//         Skip:     shown, skipped, closed                     Error: shown, playback error
// Initialisation always succeeds. Every call is recorded in the SDK call log ("ads"); a shown
// ad that was released, or shown twice, reports nothing.
//
//   auto& ads = dynamic_cast<DesktopAds&>(AdSdk::Current());
//   ads.SetLoadOutcome(AdLoadOutcome::Failed);
//
// Main thread only.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/sdk/reward_ads.h"

namespace keel::sdk {

enum class AdLoadOutcome { Ok, Failed };
enum class AdShowOutcome { Complete, Skip, Error };

// "ok", "failed"; "complete", "skip", "error"; nullopt for anything else.
std::optional<AdLoadOutcome> ParseAdLoadOutcome(std::string_view text);
std::optional<AdShowOutcome> ParseAdShowOutcome(std::string_view text);

class DesktopAds : public AdSdk {
public:
    // The outcomes, shared with the loaders and ads this SDK made.
    struct Outcomes {
        AdLoadOutcome load = AdLoadOutcome::Ok;
        AdShowOutcome show = AdShowOutcome::Complete;
        int adsMade = 0;
    };

    void Init(const AdPrivacy& privacy,
              std::function<void(bool ok, const std::string& message)> done) override;
    std::shared_ptr<AdLoader> CreateLoader() override;
    void RequestPermissionIfNecessary() override;

    void SetLoadOutcome(AdLoadOutcome outcome) { m_outcomes->load = outcome; }
    void SetShowOutcome(AdShowOutcome outcome) { m_outcomes->show = outcome; }
    const Outcomes& outcomes() const { return *m_outcomes; }

private:
    std::shared_ptr<Outcomes> m_outcomes = std::make_shared<Outcomes>();
};

}  // namespace keel::sdk
