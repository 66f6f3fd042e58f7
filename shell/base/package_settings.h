#pragma once
// PackageSettings: the build settings shipped in the package's settings.json.
//
//   const PackageSettings& s = PackageSettings::Get();   // loaded from Application's package
//   std::string url = s.updateUrl;
//
// Fields (JSON member in brackets): update base URL ending in "/" ("updateUrl"), the two store
// pages ("storePageTap", "storePage"), the analytics identifier ("analyticsAppId", 32 upper-case
// hex characters), the crash-reporting identifier ("crashReportAppId", 10 lower-case hex
// characters), the byte-scrambler key ("scramblerKey") and the application id used for the
// default data folder ("applicationId": letters, digits, '.', '_' and '-' only), and the public
// key in hex that update sets must be signed with ("updatePublicKey"; empty: sets are not
// checked), and the desktop activity's answers file in the package folder ("activityAnswers", a
// plain file name), and the outcomes the desktop SDK simulators give: "adLoad" (ok, failed),
// "adShow" (complete, skip, error), "channelInit" (ok, failed), "channelLogin" (ok, failed,
// switched), "channelPay" (ok, cancelled, failed), "channelExitDialog" (true, false). Missing
// members are empty (the simulators' defaults). Parse any thread; Load and Get main thread.

#include <optional>
#include <string>
#include <string_view>

namespace keel::shell {

struct PackageSettings {
    std::string updateUrl;
    std::string storePageTap;
    std::string storePage;
    std::string analyticsAppId;
    std::string crashReportAppId;
    std::string scramblerKey;
    std::string applicationId;
    std::string updatePublicKey;
    std::string activityAnswers;
    std::string adLoad;
    std::string adShow;
    std::string channelInit;
    std::string channelLogin;
    std::string channelPay;
    std::string channelExitDialog;

    // Parses the text of settings.json; nullopt with *error when it is not a JSON object, a member
    // is not a text, or the application id is not a plain name.
    static std::optional<PackageSettings> Parse(std::string_view text, std::string* error);
    // Parses settings.json of a package folder; nullopt when it is missing or Parse refuses it,
    // with why ("<file>: <reason>") in *error, or logged when error is nullptr.
    static std::optional<PackageSettings> Load(const std::string& packageFolder,
                                               std::string* error = nullptr);
    // The settings of Application::PackageFolder(), loaded on first use (empty when unreadable).
    static const PackageSettings& Get();
    static void Reload();
};

}  // namespace keel::shell
