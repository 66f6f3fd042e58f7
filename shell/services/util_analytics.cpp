// The analytics wrappers of Util.
#include "shell/services/util_analytics.h"

#include "platform/sdk/analytics.h"
#include "shell/base/package_settings.h"

namespace keel::shell {

using sdk::Analytics;

// Forwards game events to the current analytics SDK, filling in fixed values for what the caller
// does not supply. The wrappers keep no state and return nothing, so a caller learns nothing about
// delivery.
void UtilAnalytics::InitAnalytics() {
    Analytics::Current().Init(PackageSettings::Get().analyticsAppId, "", "");
}

void UtilAnalytics::onTalkingDataPageBegin(const std::string& viewName) {
    Analytics::Current().PageBegin(viewName);
}

void UtilAnalytics::onTalkingDataPageEnd(const std::string& viewName) {
    Analytics::Current().PageEnd(viewName);
}

void UtilAnalytics::onTalkingDataRegister(const std::string& account) {
    Analytics::Current().Register(account, sdk::AnalyticsProfile{}, "");
}

void UtilAnalytics::onTalkingDataLogin(const std::string& account) {
    Analytics::Current().Login(account, sdk::AnalyticsProfile{});
}

void UtilAnalytics::onTalkingDataDopay(const std::string& name, const std::string& orderId,
                                       int amount) {
    // The values are matched to the record's fields by position, so their order has to follow its
    // declaration. An amount of 600 is passed as 600, without unit conversion.
    Analytics::Current().Pay({name, orderId, amount, "CNY", "pay", "", 1});
}

void UtilAnalytics::onTalkingDataLevelPass(const std::string& levelId) {
    // The ID is the second argument here and in GuideFinished; both are texts, so swapping them
    // would still compile.
    Analytics::Current().LevelPass("", levelId);
}

void UtilAnalytics::onTalkingDataGuideInfo(const std::string& guideId) {
    Analytics::Current().GuideFinished("", guideId);
}

// Both play-time-limit functions have empty bodies, so scripts can call them without any effect.
void UtilAnalytics::initAntiAddiction() {}

void UtilAnalytics::openAntiAddiction(const std::string&) {}

}  // namespace keel::shell
