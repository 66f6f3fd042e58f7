#pragma once
// Analytics: the player-activity reporting SDK as the game sees it: initialisation, then page,
// account, payment, level and guide events. The desktop build uses DesktopAnalytics
// (desktop_analytics.h); a device build sets its own with SetCurrent.
//
//   Analytics::Current().Init(appId, "", "");
//   Analytics::Current().PageBegin("LoginView");
//
// Main thread only. Current() owns the SDK object; callers borrow it for the call.

#include <memory>
#include <string>

namespace keel::sdk {

// A player profile as the SDK records it (the game hands over new, empty ones).
struct AnalyticsProfile {
    std::string name;
    int type = 0;
};

struct AnalyticsPayment {
    std::string profileId;
    std::string orderId;
    int amount = 0;
    std::string currencyType;
    std::string paymentType;
    std::string itemId;
    int itemCount = 0;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void Init(const std::string& appId, const std::string& channelId,
                      const std::string& custom) = 0;
    virtual void PageBegin(const std::string& page) = 0;
    virtual void PageEnd(const std::string& page) = 0;
    virtual void Register(const std::string& profileId, const AnalyticsProfile& profile,
                          const std::string& invitationCode) = 0;
    virtual void Login(const std::string& profileId, const AnalyticsProfile& profile) = 0;
    virtual void Pay(const AnalyticsPayment& payment) = 0;
    virtual void LevelPass(const std::string& profileId, const std::string& levelId) = 0;
    virtual void GuideFinished(const std::string& profileId, const std::string& content) = 0;

    // The SDK in use; a DesktopAnalytics until SetCurrent gives another.
    static Analytics& Current();
    static void SetCurrent(std::unique_ptr<Analytics> sdk);
};

}  // namespace keel::sdk
