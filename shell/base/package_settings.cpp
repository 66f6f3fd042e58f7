// PackageSettings: reading settings.json.
#include "shell/base/package_settings.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/application.h"
#include "platform/engine/log.h"

namespace keel::shell {
namespace {

std::optional<PackageSettings> g_settings;

std::string Member(const nlohmann::json& j, const char* name, const std::string& path) {
    auto it = j.find(name);
    if (it == j.end()) return {};
    if (!it->is_string()) {
        engine::Log::Error(path + ": \"" + name + "\" is not a text");
        return {};
    }
    return it->get<std::string>();
}

}  // namespace

std::optional<PackageSettings> PackageSettings::Load(const std::string& packageFolder) {
    std::string path = packageFolder + "/settings.json";
    std::ifstream in(path);
    if (!in) {
        engine::Log::Error("Package settings not found: " + path);
        return std::nullopt;
    }
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        engine::Log::Error(path + " is not a JSON object");
        return std::nullopt;
    }
    PackageSettings s;
    s.updateUrl = Member(j, "updateUrl", path);
    s.storePageTap = Member(j, "storePageTap", path);
    s.storePage = Member(j, "storePage", path);
    s.analyticsAppId = Member(j, "analyticsAppId", path);
    s.crashReportAppId = Member(j, "crashReportAppId", path);
    s.scramblerKey = Member(j, "scramblerKey", path);
    s.applicationId = Member(j, "applicationId", path);
    s.updatePublicKey = Member(j, "updatePublicKey", path);
    return s;
}

const PackageSettings& PackageSettings::Get() {
    if (!g_settings) {
        g_settings = Load(engine::Application::PackageFolder());
        if (!g_settings) g_settings = PackageSettings{};
    }
    return *g_settings;
}

void PackageSettings::Reload() { g_settings.reset(); }

}  // namespace keel::shell
