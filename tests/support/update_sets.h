#pragma once
// Resource sets on disk for update tests: a folder with version.txt, the content files and
// files.txt ("<path>|<SHA-256>" per file, in the order given), signed (files.txt.sig) when a key
// is given; and a package folder around such a set.
//
//   WriteSet(root / "server", "1.1", {{"data/ui", "bytes"}, {"a/b/c", "x"}}, &key);
//   WritePackage(root / "package", "1.0", files, "file://" + server + "/", &key);
//
// Header-only; any thread.

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/update/update_signature.h"

namespace keel::testsupport {

using SetFiles = std::vector<std::pair<std::string, std::string>>;  // list path, bytes

inline void PutFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string SetList(const SetFiles& files) {
    std::string list;
    for (const auto& [path, bytes] : files) list += path + "|" + shell::Sha256Hex(bytes) + "\n";
    return list;
}

inline void WriteSet(const std::filesystem::path& dir, const std::string& version,
                     const SetFiles& files, const shell::SigningKey* key = nullptr) {
    std::filesystem::remove_all(dir);
    for (const auto& [path, bytes] : files) PutFile(dir / path, bytes);
    std::string list = SetList(files);
    PutFile(dir / "version.txt", version);
    PutFile(dir / "files.txt", list);
    if (key) PutFile(dir / shell::SIGNATURE_FILE, shell::SignResourceSet(*key, version, list));
}

// settings.json (update URL, store pages, the public key when signed), resources/channel.json
// and the set in assets/.
inline void WritePackage(const std::filesystem::path& dir, const std::string& version,
                         const SetFiles& files, const std::string& updateUrl,
                         const shell::SigningKey* key = nullptr,
                         const std::string& channel = "demo") {
    nlohmann::json settings = {{"applicationId", "com.keel.test"},
                               {"updateUrl", updateUrl},
                               {"storePageTap", "https://store.example.invalid/tap"},
                               {"storePage", "https://store.example.invalid/other"}};
    if (key) settings["updatePublicKey"] = key->publicHex;
    PutFile(dir / "settings.json", settings.dump());
    PutFile(dir / "resources" / "channel.json", nlohmann::json{{"channel", channel}}.dump());
    WriteSet(dir / "assets", version, files, key);
}

}  // namespace keel::testsupport
