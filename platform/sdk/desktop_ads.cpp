// DesktopAds: loads and shows that answer on the main thread with the chosen outcomes.
#include "platform/sdk/desktop_ads.h"

#include "platform/sdk/current_sdk.h"
#include "platform/sdk/main_thread_later.h"
#include "platform/sdk/sdk_call_log.h"

namespace keel::sdk {
namespace {

// Simulates loading and showing reward videos. A load request ends, through MainThreadLater, in a
// failure event or in a new ad handed to the load events; Show then queues the series of ad events
// that fits the chosen outcome. DesktopAds, its loaders and their ads share one Outcomes object,
// so a changed setting also reaches loaders and ads made earlier. SetEvents has to come before
// Show, because an ad without events ignores the show.
constexpr int NO_FILL_CODE = 20001;

// Has to be owned by a shared_ptr: Show calls shared_from_this, which throws std::bad_weak_ptr on
// an object without such an owner.
class DesktopRewardAd : public RewardAd, public std::enable_shared_from_this<DesktopRewardAd> {
public:
    DesktopRewardAd(std::shared_ptr<DesktopAds::Outcomes> outcomes, int number)
        : m_outcomes(std::move(outcomes)), m_number(number) {}

    void SetEvents(std::shared_ptr<RewardAdEvents> events, bool callbackOnMainThread) override {
        // The thread flag is only recorded; the events arrive through MainThreadLater whatever its
        // value.
        SdkCallLog::Record("ads", "SetEvents",
                           {{"ad", m_number}, {"callbackOnMainThread", callbackOnMainThread}});
        m_events = std::move(events);
    }

    void Show() override {
        SdkCallLog::Record("ads", "Show", {{"ad", m_number}});
        // These early returns come before m_shown is set, so a Show made without events does not
        // use up the ad and can be repeated after SetEvents.
        if (m_released || m_shown || !m_events) return;
        m_shown = true;
        // Read now rather than in Play, so a later SetShowOutcome does not change a show already
        // queued.
        const AdShowOutcome outcome = m_outcomes->show;
        // The captured self keeps the ad alive until Play has run, even if the caller drops its
        // last pointer right after Show.
        MainThreadLater([self = shared_from_this(), outcome] { self->Play(outcome); });
    }

    void Release() override {
        SdkCallLog::Record("ads", "Release", {{"ad", m_number}});
        // Sets a flag only. A Play already queued still runs, but finds the flag and sends nothing
        // more.
        m_released = true;
    }

private:
    // One event at a time, each checked against a release the events before it made.
    void Play(AdShowOutcome outcome) {
        // The local copy keeps the events object alive through the whole series, even if one of
        // its callbacks calls SetEvents and replaces m_events.
        std::shared_ptr<RewardAdEvents> e = m_events;
        auto alive = [this] { return !m_released; };
        if (!alive()) return;
        e->OnShown();
        switch (outcome) {
            case AdShowOutcome::Complete:
                if (alive()) e->OnPlayedToEnd();
                // The release check is repeated before each event: a Release made inside
                // OnRewardVerified, for example, holds back both OnRewardArrived and OnClosed.
                if (alive()) e->OnRewardVerified(true, 1, "reward", 0, "");
                if (alive())
                    e->OnRewardArrived(true, 0, R"({"rewardName":"reward","rewardAmount":1})");
                if (alive()) e->OnClosed();
                break;
            case AdShowOutcome::Skip:
                if (alive()) e->OnSkipped();
                if (alive()) e->OnClosed();
                break;
            case AdShowOutcome::Error:
                // The series ends here, with no OnClosed after a playback error.
                if (alive()) e->OnPlaybackError();
                break;
        }
    }

    std::shared_ptr<DesktopAds::Outcomes> m_outcomes;
    int m_number;
    std::shared_ptr<RewardAdEvents> m_events;
    bool m_shown = false;
    bool m_released = false;
};

class DesktopAdLoader : public AdLoader {
public:
    explicit DesktopAdLoader(std::shared_ptr<DesktopAds::Outcomes> outcomes)
        : m_outcomes(std::move(outcomes)) {}

    void LoadRewardAd(const RewardAdRequest& r, std::shared_ptr<RewardAdLoadEvents> events,
                      bool callbackOnMainThread) override {
        SdkCallLog::Record(
            "ads", "LoadRewardAd",
            {{"slotCode", r.slotCode},
             {"supportDeepLink", r.supportDeepLink},
             {"imageWidth", r.imageWidth},
             {"imageHeight", r.imageHeight},
             {"userId", r.userId},
             {"mediaExtra", r.mediaExtra},
             {"orientation", r.orientation == AdOrientation::Vertical ? "vertical" : "horizontal"},
             {"callbackOnMainThread", callbackOnMainThread}});
        // The outcome is taken at the time of the request; a failed load makes no ad and takes no
        // ad number.
        if (m_outcomes->load == AdLoadOutcome::Failed) {
            MainThreadLater([events] {
                events->OnLoadFailed(NO_FILL_CODE, "no ad to show (desktop simulator)");
            });
            return;
        }
        // The counter lives in the shared Outcomes, so numbers run on across loaders: the first ad
        // is 1, and an ad from a second loader continues the count.
        auto ad = std::make_shared<DesktopRewardAd>(m_outcomes, ++m_outcomes->adsMade);
        MainThreadLater([events, ad] {
            // All three events run in one queued task and carry the same ad. The pointer is used
            // unchecked, so the caller must pass non-null events.
            events->OnLoaded(ad);
            events->OnCached();
            events->OnCachedAd(ad);
        });
    }

private:
    std::shared_ptr<DesktopAds::Outcomes> m_outcomes;
};

}  // namespace

// Matches the exact lower-case text; "OK" or an empty text gives nullopt.
std::optional<AdLoadOutcome> ParseAdLoadOutcome(std::string_view text) {
    if (text == "ok") return AdLoadOutcome::Ok;
    if (text == "failed") return AdLoadOutcome::Failed;
    return std::nullopt;
}

std::optional<AdShowOutcome> ParseAdShowOutcome(std::string_view text) {
    if (text == "complete") return AdShowOutcome::Complete;
    if (text == "skip") return AdShowOutcome::Skip;
    if (text == "error") return AdShowOutcome::Error;
    return std::nullopt;
}

void DesktopAds::Init(const AdPrivacy& p, std::function<void(bool, const std::string&)> done) {
    SdkCallLog::Record("ads", "Init",
                       {{"canUseWifiState", p.canUseWifiState},
                        {"canUseLocation", p.canUseLocation},
                        {"canReadInstalledApps", p.canReadInstalledApps},
                        {"canUsePhoneState", p.canUsePhoneState},
                        {"canWriteExternalStorage", p.canWriteExternalStorage},
                        {"macAddress", p.macAddress},
                        {"imei", p.imei},
                        {"oaid", p.oaid}});
    // An empty function is not queued, since calling it would throw std::bad_function_call.
    if (done) MainThreadLater([done] { done(true, "desktop simulator ready"); });
}

std::shared_ptr<AdLoader> DesktopAds::CreateLoader() {
    SdkCallLog::Record("ads", "CreateLoader");
    // Passes on the shared pointer, not a copy of the outcomes, so the loader follows later
    // changes and stays usable after this object is gone.
    return std::make_shared<DesktopAdLoader>(m_outcomes);
}

void DesktopAds::RequestPermissionIfNecessary() {
    SdkCallLog::Record("ads", "RequestPermission");
}

AdSdk& AdSdk::Current() {
    return CurrentSdk<AdSdk, DesktopAds>::Get();
}

void AdSdk::SetCurrent(std::unique_ptr<AdSdk> sdk) {
    CurrentSdk<AdSdk, DesktopAds>::Set(std::move(sdk));
}

}  // namespace keel::sdk
