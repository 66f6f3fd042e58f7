// Reading text members of the package's settings.json.
#include "shell/update/package_settings.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/application.h"
#include "platform/engine/log.h"

namespace keel::shell {

std::optional<std::string> ReadPackageSetting(std::string_view name) {
    const std::string path = engine::Application::PackageFolder() + "/settings.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const nlohmann::json settings = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (!settings.is_object()) {
        engine::Log::Error(path + " is not a JSON object");
        return std::nullopt;
    }
    const auto it = settings.find(name);
    if (it == settings.end()) return std::nullopt;
    if (!it->is_string()) {
        engine::Log::Error(path + ": \"" + std::string(name) + "\" is not a text");
        return std::nullopt;
    }
    return it->get<std::string>();
}

}  // namespace keel::shell
