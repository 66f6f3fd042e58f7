#pragma once
// Asset kinds: one record per kind that a bundle entry can hold, saying everything the engine
// and the content build do with it: its index name, the source-file suffixes that give it, how
// bundles store it, the content build's check of its bytes, and its decoder, which runs off the
// main thread and returns the creation step that makes the asset object on the main thread.
//
//   const AssetKindInfo& k = AssetKindOfFile("Assets/Res/ui/Login.prefab");  // the template kind
//   AssetLinks links;
//   std::string error = k.check ? k.check(bytes, links) : "";                // "" when fine
//   const AssetKindInfo* audio = FindAssetKind("audio");
//
// A new kind is an AssetKind value, its asset class and one record in asset_kinds.cpp (plus the
// class's Lua binding in engine_assets_lua.cpp when scripts see it). The records are constant:
// any thread may read them.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/asset.h"

namespace keel::engine {

namespace detail {
class BundleArchive;
}  // namespace detail

// What a checked source asset links to: values that may name other assets by path (the content
// build picks the paths out), and assets that must sit in the same bundle.
struct AssetLinks {
    std::vector<nlohmann::json> values;
    std::vector<std::string> sameBundle;
};

// The main-thread half of a decode: makes the asset object from the decoded data. Called once.
using AssetFactory = std::function<std::unique_ptr<Asset>(std::string name)>;

struct AssetKindInfo {
    AssetKind kind;
    const char* name;                        // in bundle indexes and content rules: "template"
    const char* scriptName;                  // in Engine.AssetKind: "Template"
    std::vector<std::string_view> suffixes;  // source files of this kind: ".prefab"
    bool deflate;      // stored compressed in bundles (false for formats that are compressed)
    bool sourceAsset;  // made from a source file (false: the content build writes it itself)
    // Content build: "" when bytes are what the decoder reads, else what is wrong; fills links.
    // nullptr: any bytes will do.
    std::string (*check)(const std::string& bytes, AssetLinks& links);
    // Any thread: the entry's bytes (other entries of archive may be read) to the asset's
    // creation step. Throws std::runtime_error saying what is wrong.
    AssetFactory (*decode)(const detail::BundleArchive& archive, std::string bytes);
};

// Every kind but Any, in declaration order.
std::span<const AssetKindInfo> AssetKinds();
// nullptr for Any (and an unknown name).
const AssetKindInfo* FindAssetKind(AssetKind kind);
const AssetKindInfo* FindAssetKind(std::string_view name);
// The kind a source file's name gives: by suffix in any letter case, else text.
const AssetKindInfo& AssetKindOfFile(std::string_view path);
// Whether a source file's name ends with suffix, letter case aside ("Bg.PNG" ends with ".png").
bool HasSuffix(std::string_view path, std::string_view suffix);

}  // namespace keel::engine
