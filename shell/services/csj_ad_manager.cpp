// CsjAdManager: the reward-video life cycle and its codes to the scripts.
#include "shell/services/csj_ad_manager.h"

#include <nlohmann/json.hpp>

#include "platform/engine/log.h"
#include "shell/base/persistent_instance.h"
#include "shell/script/external_interface.h"
#include "shell/script/lua_client.h"

namespace keel::shell {

using engine::Log;

namespace {

// Takes one reward-video ad at a time from request to release and turns the SDK's reports into
// code texts for Lua. LoadRewardAd gives the loader a RewardVideoListener, whose success report
// reaches OnAdLoaded; that attaches an InteractionListener and keeps the ad for ShowRewardAd. The
// close report comes back through OnAdClosed, which releases the ad, so another showing needs
// another load. Because SendCode is static, failure and playback codes go out even when a
// listener's handle no longer leads to a manager.
const char* TrueFalse(bool flag) {
    return flag ? "True" : "False";
}

// What a load request reports; it refers to the manager by handle only.
class RewardVideoListener : public sdk::RewardAdLoadEvents {
public:
    explicit RewardVideoListener(CsjAdManager* manager) : m_manager(manager) {}
    // The error number is dropped and the message goes to the log only; the scripts learn just
    // that loading failed.
    void OnLoadFailed(int, const std::string& message) override {
        Log::Error("OnRewardError: " + message);
        CsjAdManager::SendCode("1");
    }
    void OnLoaded(std::shared_ptr<sdk::RewardAd> ad) override {
        Log::Info("OnRewardVideoAdLoad");
        // Without a manager the ad is not kept and no code "0" is sent, as that code comes from
        // OnAdLoaded.
        if (CsjAdManager* m = m_manager.Get()) m->OnAdLoaded(std::move(ad));
    }
    void OnCached() override { Log::Info("OnRewardVideoCached"); }
    void OnCachedAd(std::shared_ptr<sdk::RewardAd>) override {
        Log::Info("OnRewardVideoCached1111111");
    }

private:
    engine::Handle<CsjAdManager> m_manager;
};

// What the loaded ad reports while shown.
class InteractionListener : public sdk::RewardAdEvents {
public:
    explicit InteractionListener(CsjAdManager* manager) : m_manager(manager) {}
    void OnShown() override {
        Log::Info("rewardVideoAd show");
        CsjAdManager::SendCode("2");
    }
    void OnPlaybackError() override {
        Log::Error("rewardVideoAd error");
        CsjAdManager::SendCode("3");
    }
    void OnClosed() override {
        Log::Info("rewardVideoAd close");
        // Sent before the ad is released, so a script handler running inside this call still sees
        // getRewardedAddIsLoaded() return true.
        CsjAdManager::SendCode("4");
        if (CsjAdManager* m = m_manager.Get()) m->OnAdClosed();
    }
    void OnPlayedToEnd() override {
        Log::Info("rewardVideoAd complete");
        CsjAdManager::SendCode("5");
    }
    void OnSkipped() override {
        Log::Info("rewardVideoAd OnVideoSkip");
        CsjAdManager::SendCode("6");
    }
    void OnBarClicked() override { Log::Info("rewardVideoAd bar click"); }
    // Verification and the arrival of the reward are written to the log only; neither sends a code
    // to the scripts.
    void OnRewardVerified(bool verified, int amount, const std::string& name, int,
                          const std::string&) override {
        Log::Info(std::string("verify:") + TrueFalse(verified) +
                  " amount:" + std::to_string(amount) + " name:" + name);
    }
    void OnRewardArrived(bool valid, int type, const std::optional<std::string>& extra) override {
        Log::Info(std::string("OnRewardArrived verify:") + TrueFalse(valid) +
                  " rewardType:" + std::to_string(type) + " extraInfo:" + extra.value_or(""));
    }

private:
    engine::Handle<CsjAdManager> m_manager;
};

}  // namespace

CsjAdManager* CsjAdManager::instance() {
    if (!mInst) mInst = CreatePersistentInstance<CsjAdManager>("CsjAdManager");
    return mInst.Get();
}

void CsjAdManager::Init() {
    sdk::AdPrivacy privacy;
    privacy.canUseWifiState = false;
    privacy.canUseLocation = false;
    privacy.canReadInstalledApps = false;
    privacy.canUsePhoneState = false;
    privacy.canWriteExternalStorage = false;
    // These identifiers are fixed texts, given to the SDK in place of values read from the device.
    privacy.macAddress = "fake mac address";
    privacy.imei = "fake imei";
    privacy.oaid = "fake oaid";
    // The callback captures nothing, so it does not depend on the manager still existing. It only
    // logs the outcome; the scripts get no code for initialisation.
    sdk::AdSdk::Current().Init(privacy, [](bool ok, const std::string& message) {
        Log::Info(std::string("`````````````````初始化``````") + TrueFalse(ok) + "-----" + message);
    });
}

void CsjAdManager::LoadRewardAd(int32_t slotId, int32_t userId) {
    // Releases the previous ad before the new request, so getRewardedAddIsLoaded() returns false
    // from here until an ad arrives.
    DisposeAds();
    sdk::RewardAdRequest request;
    // The SDK takes both IDs as decimal text: slot 9001 becomes "9001".
    request.slotCode = std::to_string(slotId);
    request.supportDeepLink = true;
    request.imageWidth = 1080;
    request.imageHeight = 1920;
    request.userId = std::to_string(userId);
    request.mediaExtra = "media_extra";
    request.orientation = sdk::AdOrientation::Vertical;
    // The loader is created by the first request and reused by later ones.
    if (!adNative) adNative = sdk::AdSdk::Current().CreateLoader();
    sdk::AdSdk::Current().RequestPermissionIfNecessary();
    adNative->LoadRewardAd(request, std::make_shared<RewardVideoListener>(this),
                           callbackOnMainThread);
}

void CsjAdManager::ShowRewardAd() {
    // Showing without a loaded ad only logs; no code is sent, so a script waiting for "2" or "3"
    // would get neither.
    if (!rewardAd) {
        Log::Error("请先加载广告");
        return;
    }
    rewardAd->Show();
}

void CsjAdManager::DisposeAds() {
    if (!rewardAd) return;
    // The member is emptied before Release, so a report that leads back into DisposeAds during the
    // release finds nothing and returns. The local pointer keeps the ad alive until Release is
    // done.
    std::shared_ptr<sdk::RewardAd> ad = std::move(rewardAd);
    rewardAd.reset();
    ad->Release();
}

void CsjAdManager::OnAdLoaded(std::shared_ptr<sdk::RewardAd> ad) {
    // Attached before code "0" goes out, so a script that shows the ad straight from its handler
    // already gets the playback codes.
    ad->SetEvents(std::make_shared<InteractionListener>(this), callbackOnMainThread);
    // An ad of an earlier request that arrives late is superseded, not leaked.
    if (rewardAd && rewardAd != ad) DisposeAds();
    rewardAd = std::move(ad);
    SendCode("0");
}

void CsjAdManager::OnAdClosed() {
    DisposeAds();
}

void CsjAdManager::SendCode(const char* code) {
    // The parameters are turned into text first and the envelope carries that text: code "4"
    // becomes {"code":"4"}.
    nlohmann::ordered_json params = {{"code", code}};
    const luahost::LuaValue args[] = {
        luahost::LuaValue(ExternalInterface::Envelope("AdsCallBack", params.dump()))};
    // SendCode runs inside SDK callbacks, so a Lua error is reported here instead of unwinding
    // into the SDK's code.
    try {
        LuaClient::CallLuaFunc("OnExternalMessage", args);
    } catch (const luahost::LuaError& e) {
        luahost::ReportLuaError(e);
    }
}

}  // namespace keel::shell
