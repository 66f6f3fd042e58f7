// Bundle dependencies: cycle check, manifest entries and text, all-dependency lists.
#include "app/pack/bundle_graph.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/pack/pack_error.h"
#include "app/pack/pack_layout.h"

namespace keel::app::pack {

BundleGraph::BundleGraph(std::vector<std::string> bundles) : m_bundles(std::move(bundles)) {
    for (const std::string& b : m_bundles) m_edges[b];
}

void BundleGraph::Add(const std::string& from, const std::string& to, const std::string& why) {
    m_edges[from].emplace(to, why);
}

void BundleGraph::CheckAcyclic(const std::string& file) const {
    enum class Mark { New, Open, Done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    // Depth first; meeting a bundle still open closes a cycle through the path from it.
    auto visit = [&](auto& self, const std::string& bundle) -> void {
        marks[bundle] = Mark::Open;
        path.push_back(bundle);
        for (const auto& [dep, why] : m_edges.at(bundle)) {
            Mark m = marks[dep];
            if (m == Mark::Done) continue;
            if (m == Mark::New) {
                self(self, dep);
                continue;
            }
            auto from = std::find(path.begin(), path.end(), dep);
            std::string chain, reasons;
            for (auto it = from; it != path.end(); ++it) {
                const std::string& next = it + 1 == path.end() ? dep : *(it + 1);
                chain += *it + " -> ";
                reasons += (reasons.empty() ? "" : "; ") + *it + " needs " + next + ": " +
                           m_edges.at(*it).at(next);
            }
            throw PackError(file, "bundle dependency cycle: " + chain + dep + " (" + reasons + ")");
        }
        path.pop_back();
        marks[bundle] = Mark::Done;
    };
    for (const std::string& b : m_bundles)
        if (marks[b] == Mark::New) visit(visit, b);
}

std::vector<engine::AssetBundleManifest::Entry> BundleGraph::ManifestEntries() const {
    std::vector<engine::AssetBundleManifest::Entry> entries;
    for (const std::string& b : m_bundles) {
        engine::AssetBundleManifest::Entry e{b, {}};
        for (const auto& [dep, why] : m_edges.at(b)) e.dependencies.push_back(dep);
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string ManifestText(const std::vector<engine::AssetBundleManifest::Entry>& entries) {
    nlohmann::json bundles = nlohmann::json::array();
    for (const auto& e : entries)
        bundles.push_back({{"name", e.name}, {"dependencies", e.dependencies}});
    return nlohmann::json{{"bundles", bundles}}.dump(1, '\t') + "\n";
}

std::map<std::string, std::vector<std::string>> AllDependencies(
    const std::vector<engine::AssetBundleManifest::Entry>& entries) {
    engine::AssetBundleManifest manifest(MANIFEST_ASSET, entries);
    std::map<std::string, std::vector<std::string>> all;
    for (const auto& e : entries) all[e.name] = manifest.GetAllDependencies(e.name);
    return all;
}

}  // namespace keel::app::pack
