#pragma once
// AssetBundle: an open resource bundle file (a zip with a JSON index) and the assets loaded
// from it.
//
//   AssetBundle* b = AssetBundle::LoadFromFile(dir + "/ui_login");     // nullptr + error log
//   auto* tpl = b->LoadAsset<GameObjectTemplate>("Assets/Res/prefabs/ui/Login.prefab");
//   auto req = b->LoadAssetAsync<AudioClip>("Assets/Res/sound/click.wav");
//   co_await WaitFor(req);  ... req->asset<AudioClip>() ...
//   b->Unload(/*unloadAllLoadedObjects=*/true);                        // b and tpl are gone
//
// Asynchronous opens and loads read and decode on worker threads and complete on the main
// thread at least one frame after they started. Loading the same asset twice from one open
// bundle gives the same object. A file can be open once at a time. Ownership: the engine keeps
// open bundles until Unload (or shutdown); a bundle owns the assets loaded from it; callers
// borrow the pointers and keep Handle<T>s. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/asset.h"
#include "platform/engine/async_operation.h"

namespace keel::engine {

namespace detail {
class BundleArchive;
}

class AssetBundle;

// The result of LoadFromFileAsync.
class AssetBundleCreateRequest final : public AsyncOperation {
public:
    // The opened bundle once done, nullptr when it failed (or was unloaded since).
    AssetBundle* assetBundle() const;

private:
    friend class AssetBundle;
    Handle<AssetBundle> m_bundle;
};

// The result of LoadAssetAsync.
class AssetBundleRequest final : public AsyncOperation {
public:
    // The asset once done; nullptr when it is missing, of another kind, failed to decode, or its
    // bundle was unloaded before the load completed.
    Asset* asset() const { return m_asset.Get(); }
    template <class T>
    T* asset() const {
        return dynamic_cast<T*>(asset());
    }

private:
    friend class AssetBundle;
    Handle<Asset> m_asset;
};

class AssetBundle final : public Object {
public:
    // Opens the bundle file. nullptr after an error log when the file is missing, is not a zip,
    // has no valid index, or is open already ("The AssetBundle '<path>' can't be loaded because
    // another AssetBundle with the same files is already loaded.").
    static AssetBundle* LoadFromFile(const std::string& path);
    // The same, reading the file on a worker thread.
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
    static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
    static void UnloadAllAssetBundles(bool unloadAllObjects);

    // The asset named name when the entry is of kind (any kind for AssetKind::Any), loading it
    // on first use; nullptr when there is no such entry. A damaged entry logs an error.
    Asset* LoadAsset(std::string_view name, AssetKind kind = AssetKind::Any);
    template <class T>
    T* LoadAsset(std::string_view name) {
        return static_cast<T*>(LoadAsset(name, T::KIND));
    }
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string name,
                                                       AssetKind kind = AssetKind::Any);
    template <class T>
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string name) {
        return LoadAssetAsync(std::move(name), T::KIND);
    }

    bool Contains(std::string_view name) const;
    // Every asset name in index order.
    std::vector<std::string> GetAllAssetNames() const;
    const std::string& path() const;

    // Closes the bundle and destroys this object. With unloadAllLoadedObjects the assets loaded
    // from it are destroyed too; without, they stay alive, owned by the orphan registry.
    void Unload(bool unloadAllLoadedObjects);

    ~AssetBundle() override;

private:
    friend bool detail::DestroyAsset(Asset*);
    AssetBundle(std::string name, std::shared_ptr<const detail::BundleArchive> archive);
    static AssetBundle* Register(std::shared_ptr<const detail::BundleArchive> archive);
    Asset* Loaded(size_t index, AssetKind kind) const;
    Asset* Store(size_t index, std::unique_ptr<Asset> asset);
    std::unique_ptr<Asset> Release(Asset* asset);

    std::shared_ptr<const detail::BundleArchive> m_archive;
    std::vector<std::unique_ptr<Asset>> m_assets;  // by index entry; empty until loaded
};

}  // namespace keel::engine
