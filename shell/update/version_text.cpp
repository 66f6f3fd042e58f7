// Version text parsing and the three-way version comparison.
#include "shell/update/version_text.h"

#include <charconv>

namespace keel::shell {

namespace {

constexpr std::string_view WHITE_SPACE = " \t\r\n\v\f";

std::optional<int32_t> ParseField(std::string_view field) {
    size_t begin = field.find_first_not_of(WHITE_SPACE);
    if (begin == std::string_view::npos) return std::nullopt;
    field = field.substr(begin, field.find_last_not_of(WHITE_SPACE) - begin + 1);
    bool plus = field.starts_with('+');
    if (plus) field.remove_prefix(1);
    if (field.empty() || (plus && field[0] == '-')) return std::nullopt;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

}  // namespace

int32_t Version::value() const {
    return static_cast<int32_t>(static_cast<uint32_t>(major) * 10000u + static_cast<uint32_t>(minor));
}

std::optional<Version> ParseVersion(std::string_view text) {
    size_t dot = text.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(dot + 1);
    std::optional<int32_t> major = ParseField(text.substr(0, dot));
    std::optional<int32_t> minor = ParseField(rest.substr(0, rest.find('.')));
    if (!major || !minor) return std::nullopt;
    return Version{*major, *minor};
}

UpdateDecision CompareVersions(Version server, Version local, Version package) {
    const int32_t r = server.value(), l = local.value(), s = package.value();
    if (s > l) {
        if (r <= s) return UpdateDecision::CopyPackage;
        return server.major > package.major ? UpdateDecision::NewPackage : UpdateDecision::Download;
    }
    if (r <= l) return UpdateDecision::UpToDate;
    return server.major > local.major ? UpdateDecision::NewPackage : UpdateDecision::Download;
}

}  // namespace keel::shell
