#pragma once
// BundleGraph: the dependencies between the bundles of a set, declared in the rules or found
// through asset references, checked for cycles and written as the set's manifest.
//
//   BundleGraph g({"common", "ui_login"});
//   g.Add("ui_login", "common", "declared");
//   g.CheckAcyclic(rulesFile);                            // PackError naming the cycle
//   std::string text = ManifestText(g.ManifestEntries());  // the "AssetBundleManifest" asset
//
// Main thread (AllDependencies makes a manifest engine object to ask it).

#include <map>
#include <string>
#include <vector>

#include "platform/engine/asset_bundle_manifest.h"

namespace keel::app::pack {

class BundleGraph {
public:
    // The bundles, in the order the manifest lists them.
    explicit BundleGraph(std::vector<std::string> bundles);
    // from needs to; why says through what (kept for the first edge between the two). Both must
    // be bundles of the graph.
    void Add(const std::string& from, const std::string& to, const std::string& why);
    // PackError naming file and the bundles of a cycle, each step with its reason.
    void CheckAcyclic(const std::string& file) const;
    // Each bundle with its direct dependencies, sorted by name.
    std::vector<engine::AssetBundleManifest::Entry> ManifestEntries() const;

private:
    std::vector<std::string> m_bundles;
    std::map<std::string, std::map<std::string, std::string>> m_edges;  // from -> to -> why
};

// The manifest asset's JSON text: {"bundles": [{"name": ..., "dependencies": [...]}, ...]}.
std::string ManifestText(const std::vector<engine::AssetBundleManifest::Entry>& entries);
// Every bundle's dependencies, direct and indirect, as the runtime's manifest gives them.
std::map<std::string, std::vector<std::string>> AllDependencies(
    const std::vector<engine::AssetBundleManifest::Entry>& entries);

}  // namespace keel::app::pack
