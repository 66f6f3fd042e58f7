#pragma once
// BundleRules: the bundle assignment rules at the root of a source tree (SRC/bundles.json):
// which bundle holds each asset, which bundles a bundle needs, and asset-kind overrides.
//
//   BundleRules rules = BundleRules::Load("content/demo/bundles.json");  // PackError when bad
//   std::vector<size_t> holder = rules.Assign(assetPaths);     // index into bundles(), per path
//
// The file: {"bundles": [{"name": "ui_login", "assets": ["Assets/Res/prefabs/ui/Login.prefab",
// "Assets/Res/sprites/login/"], "dependencies": ["common"]}, ...], "kinds": {"Assets/Res/bg/":
// "texture"}}. A pattern is an asset path, a folder ending in "/" (every asset below it), or a
// path with "*" (any run of characters inside one folder or file name) or "**" (any run, across
// folders). Every asset must match exactly one pattern of one bundle, and every pattern some
// asset. Plain values; any thread.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/asset.h"

namespace keel::app::pack {

struct BundleRule {
    std::string name;                       // the bundle's file name
    std::vector<std::string> assets;        // patterns
    std::vector<std::string> dependencies;  // bundle names, as declared
};

struct KindRule {
    std::string pattern;
    engine::AssetKind kind;
};

class BundleRules {
public:
    // PackError naming the file when it is missing, not valid JSON, or breaks a rule above
    // (unknown keys, bad or reserved bundle names, a bundle listed twice, a dependency that
    // names no bundle, a pattern outside "Assets/", an unknown kind).
    static BundleRules Load(const std::filesystem::path& file);
    static BundleRules Parse(std::string_view text, const std::string& file);

    const std::vector<BundleRule>& bundles() const { return m_bundles; }
    const std::string& file() const { return m_file; }

    // For each of paths, in order, the index of the bundle holding it. PackError when a path is
    // matched twice ("listed twice") or not at all, or a pattern (of a bundle or of "kinds")
    // matches no path.
    std::vector<size_t> Assign(const std::vector<std::string>& paths) const;
    // The kind a "kinds" pattern gives path; nullopt when none does. PackError when two do.
    std::optional<engine::AssetKind> KindOf(std::string_view path) const;

private:
    std::string m_file;
    std::vector<BundleRule> m_bundles;
    std::vector<KindRule> m_kinds;
};

// Whether the pattern (see above) matches the asset path.
bool PatternMatches(std::string_view pattern, std::string_view path);

}  // namespace keel::app::pack
