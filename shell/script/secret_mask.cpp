// MaskSecrets: secret members of JSON texts (and of JSON texts nested in strings) hidden.
#include "shell/script/secret_mask.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/engine/json_reader.h"

namespace keel::shell {
namespace {

using Json = nlohmann::ordered_json;

const char* const MASK = "***";

// Member names whose values are credentials: any name containing one of these words, in any
// letter case ("token", "accessToken", "userPassword", "clientSecret", "apiKey" ...), or one of
// the short names that stand for a signature or a session.
bool IsSecretName(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word : {"token", "password", "passwd", "secret", "ticket", "apikey", "appkey",
                             "privatekey", "cookie"})
        if (name.find(word) != std::string::npos) return true;
    for (const char* exact : {"pwd", "sign", "signature", "session", "sessionid", "authcode"})
        if (name == exact) return true;
    return false;
}

bool MaskValue(Json& j, int depth);

// An object or array in member order; nullopt for anything else. The engine's reader checks
// the nesting first, as for all text from outside.
std::optional<Json> ParseOrdered(std::string_view text) {
    std::string why;
    std::optional<nlohmann::json> checked = engine::ReadJson(text, &why);
    if (!checked || !checked->is_structured()) return std::nullopt;
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

// A string member holding a JSON object or array: masked in place as text.
bool MaskNestedText(Json& j, int depth) {
    const std::string& text = j.get_ref<const std::string&>();
    if (text.empty() || (text.front() != '{' && text.front() != '[')) return false;
    std::optional<Json> nested = ParseOrdered(text);
    if (!nested || !MaskValue(*nested, depth + 1)) return false;
    j = nested->dump(-1, ' ', false, Json::error_handler_t::replace);
    return true;
}

bool MaskValue(Json& j, int depth) {
    if (depth > 8) return false;  // messages nest their texts once or twice
    bool changed = false;
    if (j.is_object()) {
        for (auto& [key, value] : j.items()) {
            if (IsSecretName(key) && !value.is_null() && value != "") {
                value = MASK;
                changed = true;
            } else {
                changed |= MaskValue(value, depth);
            }
        }
    } else if (j.is_array()) {
        for (Json& value : j) changed |= MaskValue(value, depth);
    } else if (j.is_string()) {
        changed = MaskNestedText(j, depth);
    }
    return changed;
}

}  // namespace

std::string MaskSecrets(std::string_view text) {
    std::optional<Json> j = ParseOrdered(text);
    if (!j || !MaskValue(*j, 0)) return std::string(text);
    return j->dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace keel::shell
