#pragma once
// The analytics wrappers of `Util`: each sends one event to the analytics SDK with the fixed
// extra values the game always uses, and the two play-time-limit entry points, which do
// nothing. Also the analytics initialisation of the boot sequence.
//
//   UtilAnalytics::onTalkingDataDopay("player7", "order-1", 600);   // CNY, "pay", item count 1
//
// Main thread only. Values are passed on unchanged.

#include <string>

namespace keel::shell {

struct UtilAnalytics {
    // The analytics SDK with the package's "analyticsAppId", an empty channel ID and custom text.
    static void InitAnalytics();

    static void onTalkingDataPageBegin(const std::string& viewName);
    static void onTalkingDataPageEnd(const std::string& viewName);
    static void onTalkingDataRegister(const std::string& account);
    static void onTalkingDataLogin(const std::string& account);
    static void onTalkingDataDopay(const std::string& name, const std::string& orderId, int amount);
    static void onTalkingDataLevelPass(const std::string& levelId);
    static void onTalkingDataGuideInfo(const std::string& guideId);
    static void initAntiAddiction();
    static void openAntiAddiction(const std::string& uid);
};

}  // namespace keel::shell
