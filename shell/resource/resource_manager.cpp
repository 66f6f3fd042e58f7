// ResourceManager: synchronous loading, the cache with its unreferenced list and wash-out,
// release and count moves.
#include "shell/resource/resource_manager.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "shell/base/fail_if.h"
#include "shell/resource/asset_bundle_manager.h"
#include "shell/resource/crc32.h"
#include "shell/resource/object_manager.h"
#include "shell/resource/resouce_obj.h"

namespace keel::shell {

namespace {

bool OfKind(const engine::Asset* asset, engine::AssetKind kind) {
    return asset != nullptr && (kind == engine::AssetKind::Any || asset->kind() == kind);
}

void LogNotCached(const std::string& what) {
    engine::Log::Error("AssetDic里不存在改资源：" + what + "  可能释放了多次");
}

}  // namespace

float ResourceManager::Now() {
    return static_cast<float>(engine::Time::realtimeSinceStartup());
}

engine::Asset* ResourceManager::LoadAsset(const std::string& path, engine::AssetKind kind) {
    if (path.empty()) return nullptr;
    const uint32_t crc = Crc32::GetCrc32(path);
    if (ResouceItem* item = GetCacheResouceItem(crc)) {
        engine::Asset* asset = item->m_Obj.Get();
        return OfKind(asset, kind) ? asset : nullptr;
    }
    ResouceItem* item = LoadAndCache(path, crc, kind);
    return item ? item->m_Obj.Get() : nullptr;
}

ResouceItem* ResourceManager::LoadAndCache(const std::string& path, uint32_t crc, engine::AssetKind kind) {
    AssetBundleManager& bundles = AssetBundleManager::Instance();
    ResouceItem* item = bundles.LoadResouceAssetBundle(crc);
    engine::Asset* obj = nullptr;
    if (item != nullptr) {
        if (engine::AssetBundle* bundle = item->m_AssetBundle.Get()) {
            engine::Asset* loaded = item->m_Obj.Get();
            obj = OfKind(loaded, kind) ? loaded : bundle->LoadAsset(item->m_AssetName, kind);
        }
    }
    CacheResource(path, item, obj);
    // Nothing stored: no entry will ever give these bundle references back.
    if (obj == nullptr) bundles.ReleaseAsset(item);
    return item;
}

ResouceObj* ResourceManager::LoadResource(const std::string& path, ResouceObj* resObj) {
    if (resObj == nullptr) return nullptr;
    const uint32_t crc = resObj->m_Crc != 0 ? resObj->m_Crc : Crc32::GetCrc32(path);
    if (ResouceItem* item = GetCacheResouceItem(crc)) {
        resObj->m_ResItem = item;
        return resObj;
    }
    ResouceItem* item = LoadAndCache(path, crc, engine::AssetKind::Any);
    resObj->m_ResItem = item;
    if (item != nullptr) item->m_Clear = resObj->m_bClear;
    return resObj;
}

void ResourceManager::PreloadRes(const std::string& path) {
    if (path.empty()) return;
    const uint32_t crc = Crc32::GetCrc32(path);
    if (GetCacheResouceItem(crc, 0) != nullptr) return;
    ResouceItem* item = LoadAndCache(path, crc, engine::AssetKind::Any);
    if (item == nullptr || !item->m_Obj) return;
    item->m_Clear = false;
    ReleaseResouce(item->m_Obj.Get(), false);
}

ResouceItem* ResourceManager::GetCacheResouceItem(uint32_t crc, int addrefcount) {
    auto it = AssetDic.find(crc);
    if (it == AssetDic.end()) return nullptr;
    ResouceItem* item = it->second;
    item->SetRefCount(item->RefCount() + addrefcount);
    item->m_LastUseTime = Now();
    return item;
}

void ResourceManager::CacheResource(const std::string& path, ResouceItem* item, engine::Asset* obj, int addrefcount) {
    WashOut();
    if (item == nullptr) engine::Log::Error("ResouceItem is null, path: " + path);
    if (obj == nullptr) engine::Log::Error("ResouceLoad Fail :  " + path);
    if (item == nullptr || obj == nullptr) return;
    auto it = AssetDic.find(item->m_Crc);
    if (it != AssetDic.end()) UnindexGuid(it->second);
    item->m_Obj = obj;
    item->m_Guid = obj->GetInstanceID();
    item->m_LastUseTime = Now();
    item->SetRefCount(item->RefCount() + addrefcount);
    AssetDic[item->m_Crc] = item;
    IndexGuid(item);
}

void ResourceManager::WashOut() {
    while (m_NoRefrenceAssetMapList.Size() >= MAXCACHECOUNT) {
        // Entries taken again after their release are held: they leave the list when met and
        // do not count towards the batch, so every round shrinks the list.
        for (int destroyed = 0; destroyed < WASH_OUT_BATCH && m_NoRefrenceAssetMapList.Size() > 0;) {
            ResouceItem* item = m_NoRefrenceAssetMapList.Back();
            if (item->RefCount() > 0) {
                m_NoRefrenceAssetMapList.Remove(item);
                continue;
            }
            DestoryResouceItme(item, true);
            m_NoRefrenceAssetMapList.Remove(item);
            ++destroyed;
        }
    }
}

void ResourceManager::DestoryResouceItme(ResouceItem* item, bool destroyCache) {
    if (item == nullptr || item->RefCount() > 0) return;
    if (!destroyCache) {
        m_NoRefrenceAssetMapList.InsertToHead(item);
        return;
    }
    auto it = AssetDic.find(item->m_Crc);
    if (it == AssetDic.end()) return;
    UnindexGuid(it->second);
    AssetDic.erase(it);
    m_NoRefrenceAssetMapList.Remove(item);
    AssetBundleManager::Instance().ReleaseAsset(item);
    ObjectManager::Instance().ClearPoolObject(item->m_Crc);
    item->m_Obj.Reset();
}

void ResourceManager::ReleaseEntry(ResouceItem* item, bool destroyCache) {
    item->SetRefCount(item->RefCount() - 1);
    DestoryResouceItme(item, destroyCache);
}

bool ResourceManager::ReleaseResouce(const engine::Object* obj, bool destoryObj) {
    if (obj == nullptr) return false;
    ResouceItem* item = FindByGuid(obj->GetInstanceID());
    if (item == nullptr) {
        LogNotCached(obj->name());
        return false;
    }
    ReleaseEntry(item, destoryObj);
    return true;
}

bool ResourceManager::ReleaseResouce(const std::string& path, bool destoryObj) {
    if (path.empty()) return false;
    auto it = AssetDic.find(Crc32::GetCrc32(path));
    if (it == AssetDic.end()) {
        LogNotCached(path);
        return false;
    }
    ReleaseEntry(it->second, destoryObj);
    return true;
}

bool ResourceManager::ReleaseResouce(ResouceObj* resObj, bool destoryObj) {
    if (resObj == nullptr) return false;
    auto it = AssetDic.find(resObj->m_Crc);
    engine::GameObject* clone = resObj->m_CloneObj.Get();
    if (it == AssetDic.end()) LogNotCached(clone ? clone->name() : "");
    if (clone != nullptr) engine::Engine::Destroy(clone);
    if (it == AssetDic.end()) return false;
    ReleaseEntry(it->second, destoryObj);
    return true;
}

int ResourceManager::IncreaseResouceRef(uint32_t crc, int count) {
    auto it = AssetDic.find(crc);
    if (it == AssetDic.end()) return 0;
    ResouceItem* item = it->second;
    item->SetRefCount(item->RefCount() + count);
    item->m_LastUseTime = Now();
    return item->RefCount();
}

int ResourceManager::IncreaseResouceRef(const ResouceObj* resObj, int count) {
    return resObj ? IncreaseResouceRef(resObj->m_Crc, count) : 0;
}

int ResourceManager::DecreaseResoucerRef(uint32_t crc, int count) {
    auto it = AssetDic.find(crc);
    if (it == AssetDic.end()) return 0;
    ResouceItem* item = it->second;
    item->SetRefCount(item->RefCount() - count);
    return item->RefCount();
}

int ResourceManager::DecreaseResoucerRef(const ResouceObj* resObj, int count) {
    return resObj ? DecreaseResoucerRef(resObj->m_Crc, count) : 0;
}

void ResourceManager::ClearCache() {
    std::vector<ResouceItem*> clearable;
    for (const auto& [crc, item] : AssetDic)
        if (item->m_Clear) clearable.push_back(item);
    for (ResouceItem* item : clearable) DestoryResouceItme(item, true);
}

engine::SpriteAtlas* ResourceManager::LoadSpriteBySpriteAtlas(const std::string& path) {
    engine::SpriteAtlas* atlas = LoadResource<engine::SpriteAtlas>(path);
    KEEL_FAIL_IF(atlas == nullptr, nullptr, "不存在该图集：" + path);
    return atlas;
}

engine::Sprite* ResourceManager::LoadSpriteBySpriteAtlas(const std::string& path, const std::string& name) {
    engine::SpriteAtlas* atlas = LoadSpriteBySpriteAtlas(path);
    return atlas ? atlas->GetSprite(name) : nullptr;
}

ResouceItem* ResourceManager::FindByGuid(int32_t guid) const {
    auto it = m_GuidIndex.find(guid);
    return it == m_GuidIndex.end() || it->second.empty() ? nullptr : it->second.back();
}

void ResourceManager::IndexGuid(ResouceItem* item) {
    m_GuidIndex[item->m_Guid].push_back(item);
}

void ResourceManager::UnindexGuid(const ResouceItem* item) {
    auto it = m_GuidIndex.find(item->m_Guid);
    if (it == m_GuidIndex.end()) return;
    std::vector<ResouceItem*>& entries = it->second;
    entries.erase(std::remove(entries.begin(), entries.end(), item), entries.end());
    if (entries.empty()) m_GuidIndex.erase(it);
}

}  // namespace keel::shell
