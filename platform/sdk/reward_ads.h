#pragma once
// The reward-video advertising SDK as the game sees it: initialisation with a privacy
// configuration, an ad loader that loads one reward-video ad per request, and the loaded ad,
// which is shown and then reports its life (shown, played to the end, skipped, closed, reward)
// to the events object attached to it. The desktop build uses DesktopAds (desktop_ads.h).
//
//   AdSdk::Current().Init(privacy, [](bool ok, const std::string& message) {});
//   std::shared_ptr<AdLoader> loader = AdSdk::Current().CreateLoader();
//   loader->LoadRewardAd(request, loadEvents, true);   // -> loadEvents->OnLoaded(ad) later
//   ad->SetEvents(events); ad->Show();
//
// Main thread only; with callbackOnMainThread every event arrives on the main thread. The
// loader and ads are shared between the SDK and the game; Release tells the SDK the game is done
// with an ad. Current() owns the SDK object.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace keel::sdk {

struct AdPrivacy {
    bool canUseWifiState = true;
    bool canUseLocation = true;
    bool canReadInstalledApps = true;
    bool canUsePhoneState = true;
    bool canWriteExternalStorage = true;
    std::string macAddress;  // stand-in identifiers given instead of the device's own
    std::string imei;
    std::string oaid;
};

enum class AdOrientation { Vertical, Horizontal };

struct RewardAdRequest {
    std::string slotCode;
    bool supportDeepLink = false;
    int imageWidth = 0;
    int imageHeight = 0;
    std::string userId;
    std::string mediaExtra;
    AdOrientation orientation = AdOrientation::Vertical;
};

// What a loaded ad reports while it is shown. Every event does nothing unless overridden.
class RewardAdEvents {
public:
    virtual ~RewardAdEvents() = default;
    virtual void OnShown() {}
    virtual void OnBarClicked() {}
    virtual void OnClosed() {}
    virtual void OnPlayedToEnd() {}
    virtual void OnPlaybackError() {}
    virtual void OnSkipped() {}
    virtual void OnRewardVerified(bool /*verified*/, int /*amount*/, const std::string& /*name*/,
                                  int /*type*/, const std::string& /*proposal*/) {}
    virtual void OnRewardArrived(bool /*valid*/, int /*type*/,
                                 const std::optional<std::string>& /*extraInfo*/) {}
};

class RewardAd {
public:
    virtual ~RewardAd() = default;
    virtual void SetEvents(std::shared_ptr<RewardAdEvents> events, bool callbackOnMainThread) = 0;
    virtual void Show() = 0;
    virtual void Release() = 0;
};

// What a load request reports.
class RewardAdLoadEvents {
public:
    virtual ~RewardAdLoadEvents() = default;
    virtual void OnLoadFailed(int /*code*/, const std::string& /*message*/) {}
    virtual void OnLoaded(std::shared_ptr<RewardAd> /*ad*/) {}
    virtual void OnCached() {}
    virtual void OnCachedAd(std::shared_ptr<RewardAd> /*ad*/) {}
};

class AdLoader {
public:
    virtual ~AdLoader() = default;
    virtual void LoadRewardAd(const RewardAdRequest& request,
                              std::shared_ptr<RewardAdLoadEvents> events,
                              bool callbackOnMainThread) = 0;
};

class AdSdk {
public:
    virtual ~AdSdk() = default;
    virtual void Init(const AdPrivacy& privacy,
                      std::function<void(bool ok, const std::string& message)> done) = 0;
    virtual std::shared_ptr<AdLoader> CreateLoader() = 0;
    virtual void RequestPermissionIfNecessary() = 0;

    static AdSdk& Current();
    static void SetCurrent(std::unique_ptr<AdSdk> sdk);
};

}  // namespace keel::sdk
