#pragma once
// CsjAdManager: reward-video ads for the scripts. It initialises the advertising SDK with a
// privacy-restricting configuration, loads one reward-video ad at a time for the slot and user
// the scripts give, shows it, and reports each step of the ad's life to the global Lua function
// "OnExternalMessage" as {"method_name":"AdsCallBack","method_params":"{\"code\":\"N\"}"}:
// 0 loaded, 1 load failed, 2 shown, 3 playback error, 4 closed, 5 played to the end, 6 skipped.
//
//   CsjAdManager::instance()->Init();
//   CsjAdManager::instance()->LoadRewardAd(9001, 42);   // later: code "0" (or "1")
//   if (CsjAdManager::instance()->getRewardedAddIsLoaded())
//   CsjAdManager::instance()->ShowRewardAd();
//
// Main thread only. The manager lives on its own persistent scene object "CsjAdManager"; it
// holds the SDK's loader and the loaded ad, and the SDK's listeners hold only a handle to it.

#include <memory>

#include "platform/engine/component.h"
#include "platform/sdk/reward_ads.h"

namespace keel::shell {

class CsjAdManager : public engine::ScriptComponent {
public:
    static CsjAdManager* instance();
    inline static engine::Handle<CsjAdManager> mInst;

    void Init();
    void LoadRewardAd(int32_t slotId, int32_t userId);
    bool getRewardedAddIsLoaded() const { return rewardAd != nullptr; }
    void ShowRewardAd();
    void DisposeAds();

    std::shared_ptr<sdk::AdLoader> adNative;
    bool callbackOnMainThread = true;
    std::shared_ptr<sdk::RewardAd> rewardAd;

    // The SDK's reports (called by the listeners).
    void OnAdLoaded(std::shared_ptr<sdk::RewardAd> ad);
    void OnAdClosed();
    // Calls "OnExternalMessage" with the envelope of code; a script error is logged.
    static void SendCode(const char* code);
};

}  // namespace keel::shell
