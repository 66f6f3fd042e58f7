// PackageSettings: reading settings.json.
#include "shell/base/package_settings.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/engine/application.h"
#include "platform/engine/json_reader.h"
#include "platform/engine/log.h"
#include "platform/sdk/desktop_ads.h"
#include "platform/sdk/desktop_channel.h"

namespace keel::shell {
namespace {

std::optional<PackageSettings> g_settings;

// A name that stays one folder name: letters, digits, '.', '_' and '-', not "." or "..".
bool IsPlainName(const std::string& name) {
    if (name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

}  // namespace

std::optional<PackageSettings> PackageSettings::Parse(std::string_view text, std::string* error) {
    std::string why;
    std::optional<nlohmann::json> j = engine::ReadJson(text, &why);
    if (!j || !j->is_object()) {
        *error = j ? "not a JSON object" : "not a JSON object: " + why;
        return std::nullopt;
    }
    PackageSettings s;
    struct Member {
        const char* name;
        std::string PackageSettings::*field;
    };
    static constexpr Member MEMBERS[] = {
        {"updateUrl", &PackageSettings::updateUrl},
        {"storePageTap", &PackageSettings::storePageTap},
        {"storePage", &PackageSettings::storePage},
        {"analyticsAppId", &PackageSettings::analyticsAppId},
        {"crashReportAppId", &PackageSettings::crashReportAppId},
        {"scramblerKey", &PackageSettings::scramblerKey},
        {"applicationId", &PackageSettings::applicationId},
        {"updatePublicKey", &PackageSettings::updatePublicKey},
        {"activityAnswers", &PackageSettings::activityAnswers},
        {"adLoad", &PackageSettings::adLoad},
        {"adShow", &PackageSettings::adShow},
        {"channelInit", &PackageSettings::channelInit},
        {"channelLogin", &PackageSettings::channelLogin},
        {"channelPay", &PackageSettings::channelPay},
        {"channelExitDialog", &PackageSettings::channelExitDialog},
    };
    for (const Member& m : MEMBERS) {
        auto it = j->find(m.name);
        if (it == j->end()) continue;
        if (!it->is_string()) {
            *error = std::string("\"") + m.name + "\" is not a text";
            return std::nullopt;
        }
        s.*m.field = it->get<std::string>();
    }
    if (!IsPlainName(s.applicationId)) {
        *error = "\"applicationId\" must be a plain name (letters, digits, '.', '_', '-'), not \"" +
                 s.applicationId + "\"";
        return std::nullopt;
    }
    if (!IsPlainName(s.activityAnswers)) {
        *error = "\"activityAnswers\" must be a file name in the package folder, not \"" +
                 s.activityAnswers + "\"";
        return std::nullopt;
    }
    // The simulators' outcomes: one of their names when given.
    struct Choice {
        const char* name;
        std::string PackageSettings::*field;
        bool (*valid)(std::string_view);
        const char* values;
    };
    static constexpr Choice CHOICES[] = {
        {"adLoad", &PackageSettings::adLoad,
         [](std::string_view t) { return sdk::ParseAdLoadOutcome(t).has_value(); }, "ok, failed"},
        {"adShow", &PackageSettings::adShow,
         [](std::string_view t) { return sdk::ParseAdShowOutcome(t).has_value(); },
         "complete, skip, error"},
        {"channelInit", &PackageSettings::channelInit,
         [](std::string_view t) { return sdk::ParseChannelInitOutcome(t).has_value(); }, "ok, failed"},
        {"channelLogin", &PackageSettings::channelLogin,
         [](std::string_view t) { return sdk::ParseChannelLoginOutcome(t).has_value(); },
         "ok, failed, switched"},
        {"channelPay", &PackageSettings::channelPay,
         [](std::string_view t) { return sdk::ParseChannelPayOutcome(t).has_value(); },
         "ok, cancelled, failed"},
        {"channelExitDialog", &PackageSettings::channelExitDialog,
         [](std::string_view t) { return t == "true" || t == "false"; }, "true, false"},
    };
    for (const Choice& c : CHOICES) {
        const std::string& value = s.*c.field;
        if (value.empty() || c.valid(value)) continue;
        *error = std::string("\"") + c.name + "\" must be one of " + c.values + ", not \"" + value + "\"";
        return std::nullopt;
    }
    return s;
}

std::optional<PackageSettings> PackageSettings::Load(const std::string& packageFolder,
                                                     std::string* error) {
    auto fail = [error](std::string why) -> std::optional<PackageSettings> {
        if (error)
            *error = std::move(why);
        else
            engine::Log::Error(why);
        return std::nullopt;
    };
    std::string path = packageFolder + "/settings.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("Package settings not found: " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    std::optional<PackageSettings> s = Parse(text, &why);
    if (!s) return fail(path + ": " + why);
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
