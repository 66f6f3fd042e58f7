// Assets: the orphan registry, destroying assets and the bundles service, whose stop at engine
// shutdown ends bundle work and frees every bundle and asset.
#include "platform/engine/asset.h"

#include <unordered_map>

#include "platform/engine/asset_bundle.h"
#include "platform/engine/asset_bundle_internal.h"
#include "platform/engine/subsystem.h"
#include "platform/engine/worker_pool.h"

namespace keel::engine {
namespace {

std::unordered_map<const Asset*, std::unique_ptr<Asset>>& Orphans() {
    static std::unordered_map<const Asset*, std::unique_ptr<Asset>> orphans;
    return orphans;
}

}  // namespace

AssetBundle* Asset::bundle() const {
    return m_bundle.Get();
}

namespace detail {

void AdoptOrphans(std::vector<std::unique_ptr<Asset>> assets) {
    for (auto& a : assets) {
        const Asset* key = a.get();
        Orphans().emplace(key, std::move(a));
    }
}

size_t OrphanCount() {
    return Orphans().size();
}

bool DestroyAsset(Asset* asset) {
    if (!asset) return false;
    if (AssetBundle* b = asset->bundle()) return b->Release(asset) != nullptr;
    return Orphans().erase(asset) > 0;
}

}  // namespace detail

namespace {

// Stops the bundle workers, drops opens still reading, unloads every bundle with its assets and
// frees the orphans. Bundles may be opened again afterwards.
class BundleService : public Subsystem {
public:
    BundleService() : Subsystem("Bundles", SubsystemOrder::BUNDLES) {}
    void Stop() override {
        WorkerPool::Instance().Drain();
        detail::ForgetPendingOpens();
        AssetBundle::UnloadAllAssetBundles(true);
        auto orphans = std::move(Orphans());
        Orphans().clear();
        orphans.clear();
    }
};

const SubsystemRegistration<BundleService> BUNDLES_REGISTERED;

}  // namespace
}  // namespace keel::engine
