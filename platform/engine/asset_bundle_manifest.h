#pragma once
// AssetBundleManifest: the bundle set's dependency graph, stored as the asset
// "AssetBundleManifest" of the manifest bundle.
//
//   auto* m = manifestBundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
//   for (const std::string& dep : m->GetAllDependencies("ui_login")) ...
//
// Names are bundle file names as listed. Orders are deterministic: bundles and direct
// dependencies as listed; all dependencies depth first in listed order, each once, never the
// bundle itself (cycles end where they meet a visited bundle). Main thread only.

#include <map>
#include <string>
#include <vector>

#include "platform/engine/asset.h"

namespace keel::engine {

class AssetBundleManifest final : public Asset {
public:
    static constexpr AssetKind KIND = AssetKind::Manifest;
    struct Entry {
        std::string name;
        std::vector<std::string> dependencies;  // direct, as listed
    };
    AssetBundleManifest(std::string name, std::vector<Entry> bundles);

    std::vector<std::string> GetAllAssetBundles() const;
    // Empty for a bundle that is not listed.
    std::vector<std::string> GetDirectDependencies(const std::string& bundle) const;
    std::vector<std::string> GetAllDependencies(const std::string& bundle) const;

private:
    std::vector<Entry> m_bundles;
    std::map<std::string, size_t, std::less<>> m_byName;
};

}  // namespace keel::engine
