#pragma once
// AssetBundleManager: the bundle configuration (which bundle holds each resource, its asset
// name, the bundles it needs) and reference-counted opening and closing of bundles.
//
//   AssetBundleManager& abm = AssetBundleManager::Instance();
//   abm.LoadAssetBundleConfig();                                  // once, at start-up
//   ResouceItem* item = abm.LoadResouceAssetBundle(Crc32::GetCrc32(path));  // +1 on each bundle
//   ... item->m_AssetBundle->LoadAsset(item->m_AssetName) ...
//   abm.ReleaseAsset(item);                                       // -1 on each; closes at zero
//
// Bundles are files under Application::WritableFolder() + "/data/". Main thread only. The
// manager owns the configuration records for the whole run (callers borrow them) and the bundle
// records; a closed bundle is unloaded with every asset loaded from it.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/engine/asset_bundle.h"
#include "shell/base/singleton.h"
#include "shell/resource/class_object_pool.h"
#include "shell/resource/resouce_item.h"

namespace keel::shell {

// One open bundle and the number of outstanding opens.
class AssetBundleItem {
public:
    engine::Handle<engine::AssetBundle> assetBundle;  // empty when opening failed
    int RefCount = 0;

    void Rest() {
        assetBundle.Reset();
        RefCount = 0;
    }
};

class AssetBundleManager : public Singleton<AssetBundleManager> {
public:
    static constexpr int ASSET_BUNDLE_ITEM_POOL_CAPACITY = 500;

    // The folder bundle files are opened from: the writable folder + "/data/".
    std::string ABLoadPath() const;

    // Reads the configuration from the bundle "assetbundleconfig" (a text asset of the same name
    // holding the binary configuration). Call once, before any load: the records it replaces
    // must no longer be in use. False after an error log when the bundle, its text asset or the
    // stream is unusable.
    bool LoadAssetBundleConfig();

    // Opens the resource's bundle and its dependencies, one reference each, and returns its
    // record (borrowed; m_AssetBundle set), or null after an error log for an unknown key.
    ResouceItem* LoadResouceAssetBundle(uint32_t crc);
    // Takes one reference on the bundle file `name`, opening it on the first; null when it
    // could not be opened (the failed open stays registered and counted).
    engine::AssetBundle* LoadAssetBundle(const std::string& name);
    // Gives back the references one LoadResouceAssetBundle(item) took: dependencies first.
    void ReleaseAsset(const ResouceItem* item);
    // Gives back one reference on `name`; closes the bundle (and unloads its assets) at zero.
    void UnLoadAssetBundle(const std::string& name);

    // The configuration record of a key, or null; opens nothing.
    ResouceItem* FindResourceItme(uint32_t crc) const;
    // Whether ABLoadPath() + filePath exists.
    bool LocalFileExistEx(const std::string& filePath) const;

    // The record of an open (or failed) bundle, or null; for diagnostics and tests.
    const AssetBundleItem* FindAssetBundleItem(const std::string& name) const;

private:
    friend class Singleton<AssetBundleManager>;
    AssetBundleManager();
    engine::AssetBundle* OpenConfigBundle() const;

    const std::string m_ABConfigABName = "assetbundleconfig";
    std::unordered_map<uint32_t, std::unique_ptr<ResouceItem>> m_ResouceItemDic;
    std::unordered_map<uint32_t, std::unique_ptr<AssetBundleItem>> m_AssetBundleItemDic;
    ClassObjectPool<AssetBundleItem>& m_AssetBundleItemPool;
};

}  // namespace keel::shell
