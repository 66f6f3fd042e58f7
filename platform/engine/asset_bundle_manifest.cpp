// The bundle-set manifest: dependency queries.
#include "platform/engine/asset_bundle_manifest.h"

#include <set>

namespace keel::engine {

AssetBundleManifest::AssetBundleManifest(std::string name, std::vector<Entry> bundles)
    : Asset(std::move(name), KIND), m_bundles(std::move(bundles)) {
    for (size_t i = 0; i < m_bundles.size(); ++i) m_byName.emplace(m_bundles[i].name, i);
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> names;
    names.reserve(m_bundles.size());
    for (const Entry& e : m_bundles) names.push_back(e.name);
    return names;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(
    const std::string& bundle) const {
    auto it = m_byName.find(bundle);
    return it == m_byName.end() ? std::vector<std::string>() : m_bundles[it->second].dependencies;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(const std::string& bundle) const {
    std::vector<std::string> out;
    auto start = m_byName.find(bundle);
    if (start == m_byName.end()) return out;
    std::set<std::string, std::less<>> seen{bundle};
    // Depth first without recursion: a stack of (entry, next dependency to visit).
    std::vector<std::pair<const Entry*, size_t>> stack{{&m_bundles[start->second], 0}};
    while (!stack.empty()) {
        auto& [entry, next] = stack.back();
        if (next == entry->dependencies.size()) {
            stack.pop_back();
            continue;
        }
        const std::string& dep = entry->dependencies[next++];
        if (!seen.insert(dep).second) continue;
        out.push_back(dep);
        auto it = m_byName.find(dep);
        if (it != m_byName.end()) stack.push_back({&m_bundles[it->second], 0});
    }
    return out;
}

}  // namespace keel::engine
