// Asset bundles: the open-bundle list, synchronous and asynchronous opens and loads, unloading.
#include "platform/engine/asset_bundle.h"

#include <algorithm>
#include <filesystem>

#include "platform/engine/asset_bundle_internal.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/worker_pool.h"

namespace keel::engine {
namespace {

using detail::BundleArchive;

std::vector<std::unique_ptr<AssetBundle>>& OpenBundles() {
    static std::vector<std::unique_ptr<AssetBundle>> open;  // in the order they were opened
    return open;
}

// Identities of files that asynchronous opens are reading.
std::vector<std::string>& PendingOpens() {
    static std::vector<std::string> pending;
    return pending;
}

void LogAlreadyLoaded(const std::string& path) {
    Log::Error(
        "The AssetBundle '" + path +
        "' can't be loaded because another AssetBundle with the same files is already loaded.");
}

}  // namespace

void detail::ForgetPendingOpens() {
    PendingOpens().clear();
}

AssetBundle* AssetBundleCreateRequest::assetBundle() const {
    return m_bundle.Get();
}

AssetBundle::AssetBundle(std::string name, std::shared_ptr<const BundleArchive> archive)
    : Object(std::move(name)),
      m_archive(std::move(archive)),
      m_assets(m_archive->entries().size()) {}

AssetBundle::~AssetBundle() = default;

AssetBundle* AssetBundle::Register(std::shared_ptr<const BundleArchive> archive) {
    for (const auto& open : OpenBundles()) {
        if (open->m_archive->identity() == archive->identity()) {
            LogAlreadyLoaded(archive->path());
            return nullptr;
        }
    }
    std::string name = std::filesystem::path(archive->path()).filename().string();
    std::unique_ptr<AssetBundle> bundle(new AssetBundle(std::move(name), std::move(archive)));
    OpenBundles().push_back(std::move(bundle));
    return OpenBundles().back().get();
}

AssetBundle* AssetBundle::LoadFromFile(const std::string& path) {
    std::string error;
    std::shared_ptr<BundleArchive> archive = BundleArchive::Open(path, &error);
    if (!archive) {
        Log::Error(error);
        return nullptr;
    }
    return Register(std::move(archive));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    Engine* engine = Engine::Current();
    int start = Time::frameCount();
    // A second open of a file still being read fails, as one of an open file does; so the
    // first request wins whichever worker finishes first.
    std::string identity = detail::BundleIdentity(path);
    auto& pending = PendingOpens();
    if (std::find(pending.begin(), pending.end(), identity) != pending.end()) {
        CompleteOnMain(engine, start, [request, path] {
            LogAlreadyLoaded(path);
            request->Complete();
        });
        return request;
    }
    pending.push_back(identity);
    auto work = [engine, start, request, path, identity] {
        auto error = std::make_shared<std::string>();
        std::shared_ptr<const BundleArchive> archive = BundleArchive::Open(path, error.get());
        CompleteOnMain(engine, start, [request, archive, error, identity] {
            auto& pending = PendingOpens();
            if (auto it = std::find(pending.begin(), pending.end(), identity); it != pending.end())
                pending.erase(it);
            if (archive)
                request->m_bundle = Register(archive);
            else
                Log::Error(*error);
            request->Complete();
        });
    };
    SubmitOrRun(std::move(work));
    return request;
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<AssetBundle*> out;
    for (const auto& b : OpenBundles()) out.push_back(b.get());
    return out;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    while (!OpenBundles().empty()) OpenBundles().back()->Unload(unloadAllObjects);
}

Asset* AssetBundle::Loaded(size_t index, AssetKind kind) const {
    Asset* a = m_assets[index].get();
    return a && (kind == AssetKind::Any || a->kind() == kind) ? a : nullptr;
}

Asset* AssetBundle::Store(size_t index, std::unique_ptr<Asset> asset) {
    asset->m_bundle = this;
    asset->m_entryIndex = index;
    m_assets[index] = std::move(asset);
    return m_assets[index].get();
}

std::unique_ptr<Asset> AssetBundle::Release(Asset* asset) {
    size_t i = asset->m_entryIndex;
    if (i >= m_assets.size() || m_assets[i].get() != asset) return nullptr;
    asset->m_bundle.Reset();
    return std::move(m_assets[i]);
}

Asset* AssetBundle::LoadAsset(std::string_view name, AssetKind kind) {
    const detail::IndexEntry* entry = m_archive->Find(name);
    if (!entry || (kind != AssetKind::Any && entry->kind != kind)) return nullptr;
    size_t index = m_archive->IndexOf(*entry);
    if (Asset* a = m_assets[index].get()) return a;
    detail::Decoded decoded = detail::DecodeAsset(*m_archive, *entry);
    if (!decoded.create) {
        Log::Error(decoded.error);
        return nullptr;
    }
    return Store(index, decoded.create(entry->name));
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string name, AssetKind kind) {
    auto request = std::make_shared<AssetBundleRequest>();
    Engine* engine = Engine::Current();
    int start = Time::frameCount();
    Handle<AssetBundle> self = this;
    const detail::IndexEntry* entry = m_archive->Find(name);
    if (!entry || (kind != AssetKind::Any && entry->kind != kind)) {
        CompleteOnMain(engine, start, [request] { request->Complete(); });
        return request;
    }
    size_t index = m_archive->IndexOf(*entry);
    if (m_assets[index]) {
        CompleteOnMain(engine, start, [request, self, index] {
            if (AssetBundle* b = self.Get()) request->m_asset = b->Loaded(index, AssetKind::Any);
            request->Complete();
        });
        return request;
    }
    auto work = [engine, start, request, self, index, archive = m_archive] {
        auto decoded = std::make_shared<detail::Decoded>(
            detail::DecodeAsset(*archive, archive->entries()[index]));
        CompleteOnMain(engine, start, [request, self, index, decoded, archive] {
            AssetBundle* b = self.Get();
            if (b && b->m_assets[index]) {
                request->m_asset = b->m_assets[index].get();  // loaded meanwhile: the same object
            } else if (b && decoded->create) {
                request->m_asset = b->Store(index, decoded->create(archive->entries()[index].name));
            } else if (b) {
                Log::Error(decoded->error);
            }
            request->Complete();
        });
    };
    SubmitOrRun(std::move(work));
    return request;
}

bool AssetBundle::Contains(std::string_view name) const {
    return m_archive->Find(name) != nullptr;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    names.reserve(m_archive->entries().size());
    for (const auto& e : m_archive->entries()) names.push_back(e.name);
    return names;
}

const std::string& AssetBundle::path() const {
    return m_archive->path();
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    std::vector<std::unique_ptr<Asset>> assets;
    for (auto& a : m_assets) {
        if (!a) continue;
        a->m_bundle.Reset();
        assets.push_back(std::move(a));
    }
    if (unloadAllLoadedObjects)
        assets.clear();
    else
        detail::AdoptOrphans(std::move(assets));
    auto& open = OpenBundles();
    for (auto it = open.begin(); it != open.end(); ++it) {
        if (it->get() == this) {
            std::unique_ptr<AssetBundle> self = std::move(*it);
            open.erase(it);
            return;  // self (this) is destroyed here
        }
    }
}

}  // namespace keel::engine
