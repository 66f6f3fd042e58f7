#pragma once
// AssetBundleConfig and ABBase: the bundle configuration (which bundle holds each resource,
// under which asset name, needing which other bundles), in its binary (NRBF) and XML forms.
//
//   Result<AssetBundleConfig> c = AssetBundleConfig::FromNrbf(textAssetBytes);
//   if (c.ok() && c->ABList) for (const auto& e : *c->ABList) if (e) Use(e->Crc, e->ABName);
//
// Null and empty differ throughout: a null list or string is nullopt, an empty one is present
// and empty; list entries may be null. Plain values, any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/formats/result.h"

namespace keel::shell {

struct ABBase {
    std::optional<std::string> Path;
    uint32_t Crc = 0;
    std::optional<std::string> ABName;
    std::optional<std::string> AssetName;
    std::optional<std::vector<std::optional<std::string>>> ABDependce;
};

struct AssetBundleConfig {
    std::optional<std::vector<std::optional<ABBase>>> ABList;

    // The .NET binary form; fails with the reader's message on a damaged stream or one whose
    // classes or members are not this layout.
    static formats::Result<AssetBundleConfig> FromNrbf(std::span<const uint8_t> bytes);
    formats::Result<std::vector<uint8_t>> ToNrbf() const;

    // The XML form: root <AssetBundleConfig>, one <ABList> per entry with attributes Path, Crc,
    // ABName, AssetName and one <ABDependce> element per dependency. XML cannot hold null list
    // entries or null lists: absent lists read as empty, null entries are not written. Writing
    // fails for a string holding a NUL character.
    static formats::Result<AssetBundleConfig> FromXml(std::string_view text);
    formats::Result<std::string> ToXml() const;

    // {"type": "AssetBundleConfig", "ABList": [ABBase|null, ...]|null}.
    std::string ToJson(int indent = 2) const;
};

}  // namespace keel::shell
