#pragma once
// DesktopAnalytics: the analytics SDK of desktop runs. Every event becomes one JSON line
// ({"event": ..., "appId": ..., "time": unix milliseconds, then the event's values}) appended to
// "analytics.jsonl" in the writable data folder, and one entry of the SDK call log ("analytics").
//
//   DesktopAnalytics a;  a.Init("0123456789ABCDEF0123456789ABCDEF", "", "");
//   a.PageBegin("LoginView");   //
//   {"event":"PageBegin","appId":"0123…","time":…,"page":"LoginView"}
//
// Main thread only. An identifier that is not 32 upper-case hex characters is warned about (a
// device SDK would refuse it); an unwritable file is logged as an error once per run.

#include <nlohmann/json.hpp>

#include "platform/sdk/analytics.h"

namespace keel::sdk {

inline constexpr const char* ANALYTICS_FILE = "analytics.jsonl";

class DesktopAnalytics : public Analytics {
public:
    void Init(const std::string& appId, const std::string& channelId,
              const std::string& custom) override;
    void PageBegin(const std::string& page) override;
    void PageEnd(const std::string& page) override;
    void Register(const std::string& profileId, const AnalyticsProfile& profile,
                  const std::string& invitationCode) override;
    void Login(const std::string& profileId, const AnalyticsProfile& profile) override;
    void Pay(const AnalyticsPayment& payment) override;
    void LevelPass(const std::string& profileId, const std::string& levelId) override;
    void GuideFinished(const std::string& profileId, const std::string& content) override;

private:
    // Records the event and appends its line.
    void Write(const char* event, nlohmann::ordered_json values);

    std::string m_appId;
    bool m_writeFailed = false;
};

}  // namespace keel::sdk
