// DesktopAnalytics: events as JSON lines in the data folder.
#include "platform/sdk/desktop_analytics.h"

#include <chrono>
#include <fstream>

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/sdk/app_id.h"
#include "platform/sdk/current_sdk.h"
#include "platform/sdk/sdk_call_log.h"

namespace keel::sdk {

using Json = nlohmann::ordered_json;

// Turns each analytics call into a JSON object and sends it through Write, which records it in the
// SDK call log and appends it as one line to a file in the writable folder. Init stores the
// application identifier that the lines carry, so it belongs before the other calls; lines written
// earlier have an empty "appId". A malformed identifier is warned about but still used.
void DesktopAnalytics::Init(const std::string& appId, const std::string& channelId,
                            const std::string& custom) {
    if (!IsHexAppId(appId, 32, HexCase::Upper))
        engine::Log::Warning("Analytics: the application identifier \"" + appId +
                             "\" is not 32 upper-case hex characters");
    // Stored before Write, so that the "Init" line itself already carries the new identifier.
    m_appId = appId;
    Write("Init", {{"channelId", channelId}, {"custom", custom}});
}

void DesktopAnalytics::PageBegin(const std::string& page) {
    Write("PageBegin", {{"page", page}});
}

void DesktopAnalytics::PageEnd(const std::string& page) {
    Write("PageEnd", {{"page", page}});
}

namespace {
// Gives a nested object, so a profile's "name" and "type" stay apart from the event's own values.
Json ProfileJson(const AnalyticsProfile& p) {
    return {{"name", p.name}, {"type", p.type}};
}
}  // namespace

void DesktopAnalytics::Register(const std::string& profileId, const AnalyticsProfile& profile,
                                const std::string& invitationCode) {
    Write("Register", {{"profileId", profileId},
                       {"profile", ProfileJson(profile)},
                       {"invitationCode", invitationCode}});
}

void DesktopAnalytics::Login(const std::string& profileId, const AnalyticsProfile& profile) {
    Write("Login", {{"profileId", profileId}, {"profile", ProfileJson(profile)}});
}

void DesktopAnalytics::Pay(const AnalyticsPayment& p) {
    Write("Pay", {{"profileId", p.profileId},
                  {"orderId", p.orderId},
                  {"amount", p.amount},
                  {"currencyType", p.currencyType},
                  {"paymentType", p.paymentType},
                  {"itemId", p.itemId},
                  {"itemCount", p.itemCount}});
}

void DesktopAnalytics::LevelPass(const std::string& profileId, const std::string& levelId) {
    Write("LevelPass", {{"profileId", profileId}, {"levelId", levelId}});
}

void DesktopAnalytics::GuideFinished(const std::string& profileId, const std::string& content) {
    Write("GuideFinished", {{"profileId", profileId}, {"content", content}});
}

void DesktopAnalytics::Write(const char* event, Json values) {
    // Recorded before the file is touched, so the call log has the event even when the write
    // fails.
    SdkCallLog::Record("analytics", event, values);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // The ordered JSON type keeps insertion order, which puts these three keys first in the line.
    Json line = {{"event", event}, {"appId", m_appId}, {"time", ms.count()}};
    // A value named "event", "appId" or "time" would overwrite the fixed one, so event values need
    // other names.
    for (auto& [key, value] : values.items()) line[key] = value;
    const std::string path = engine::Application::WritableFolder() + "/" + ANALYTICS_FILE;
    // Opened for each event in append mode, so lines from earlier runs stay. Binary mode keeps the
    // line end a plain '\n' on Windows too.
    std::ofstream out(path, std::ios::app | std::ios::binary);
    // Indent -1 puts the object on one line, and line breaks inside texts are escaped, so one
    // event is one line. The replace handler substitutes invalid UTF-8, where the default handler
    // would throw.
    out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    // Without the flush, a failed write of buffered data could show up only when the stream
    // closes, after the check below.
    out.flush();
    if (!out && !m_writeFailed) {
        // Not reset anywhere here: later events still try the file, but a lasting failure logs one
        // error instead of one for each event.
        m_writeFailed = true;
        engine::Log::Error("Analytics: cannot write " + path);
    }
}

Analytics& Analytics::Current() {
    return CurrentSdk<Analytics, DesktopAnalytics>::Get();
}

void Analytics::SetCurrent(std::unique_ptr<Analytics> sdk) {
    CurrentSdk<Analytics, DesktopAnalytics>::Set(std::move(sdk));
}

}  // namespace keel::sdk
