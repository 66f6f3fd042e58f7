// Util's byte scramblers, cipher entry points and their key setting.
#include "shell/update/scramblers.h"

#include <stdexcept>
#include <utility>

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "shell/base/fail_if.h"
#include "shell/base/package_settings.h"

namespace keel::shell {

namespace {

const char* const KEY_SETTING = "scramblerKey";

struct ScramblerSettings {
    std::vector<uint8_t> exorKeys;
    std::string luaInfo;
};

ScramblerSettings LoadSettings() {
    ScramblerSettings settings;
    const std::string& key = PackageSettings::Get().scramblerKey;
    KEEL_FAIL_IF(key.empty(), settings,
                 std::string("settings.json has no \"") + KEY_SETTING +
                     "\": Util.EncryptAndDecryptBytes is unavailable");
    settings.exorKeys.assign(key.begin(), key.end());
    settings.luaInfo = key;
    return settings;
}

ScramblerSettings& Settings() {
    static ScramblerSettings settings = LoadSettings();
    return settings;
}

std::span<uint8_t> SwapEnds(std::span<uint8_t> bytes) {
    const std::size_t n = bytes.size();
    constexpr auto len = static_cast<std::size_t>(UtilScramblers::EncryptLen);
    if (n <= 2 * len) return bytes;
    for (std::size_t i = 0; i < len; ++i) std::swap(bytes[i], bytes[n - 1 - i]);
    return bytes;
}

}  // namespace

const std::vector<uint8_t>& UtilScramblers::exorKeys() {
    return Settings().exorKeys;
}

std::string& UtilScramblers::luaInfo() {
    return Settings().luaInfo;
}

std::span<uint8_t> UtilScramblers::EncryptAndDecryptBytes(std::span<uint8_t> bytes) {
    if (bytes.empty()) return bytes;
    const std::vector<uint8_t>& key = exorKeys();
    if (key.empty()) {
        throw std::runtime_error("Util.EncryptAndDecryptBytes: no scrambler key configured");
    }
    for (std::size_t i = 0, k = 0; i < bytes.size(); ++i) {
        bytes[i] ^= key[k];
        if (++k == key.size()) k = 0;
    }
    return bytes;
}

std::span<uint8_t> UtilScramblers::EncryptBytes(std::span<uint8_t> bytes) {
    return SwapEnds(bytes);
}

std::span<uint8_t> UtilScramblers::DecryptBytes(std::span<uint8_t> bytes) {
    return SwapEnds(bytes);
}

std::span<const uint8_t> UtilScramblers::Encrypt(std::span<const uint8_t> Data,
                                                 std::span<const uint8_t> /*Key*/) {
    return Data;
}

std::span<const uint8_t> UtilScramblers::Decrypt(std::span<const uint8_t> Data,
                                                 std::span<const uint8_t> /*Key*/) {
    return Data;
}

std::span<const uint32_t> UtilScramblers::Encrypt(std::span<const uint32_t> v,
                                                  std::span<const uint32_t> /*k*/) {
    return v;
}

std::span<const uint32_t> UtilScramblers::Decrypt(std::span<const uint32_t> v,
                                                  std::span<const uint32_t> /*k*/) {
    return v;
}

void UtilScramblers::exitGame() {
    engine::Application::Quit();
}

void UtilScramblers::ReloadSettingsForTests() {
    PackageSettings::Reload();
    Settings() = LoadSettings();
}

}  // namespace keel::shell
