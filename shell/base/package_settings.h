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
// default data folder ("applicationId"), and the public key in hex that update sets must be
// signed with ("updatePublicKey"; empty: sets are not checked). Missing members are empty. Main
// thread only.

#include <optional>
#include <string>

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

    // Parses settings.json of a package folder; nullopt (after logging why) when it is missing or
    // not a JSON object.
    static std::optional<PackageSettings> Load(const std::string& packageFolder);
    // The settings of Application::PackageFolder(), loaded on first use (empty when unreadable).
    static const PackageSettings& Get();
    static void Reload();
};

}  // namespace keel::shell
