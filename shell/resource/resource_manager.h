#pragma once
// ResourceManager: loads assets from their bundles by resource path, keeps them in a cache
// counted per holder, parks released assets in a least-recently-used list until they are
// washed out, and loads asynchronously with priorities on a routine of its host component.
//
//   ResourceManager& rm = ResourceManager::Instance();
//   auto* tpl = rm.LoadResource<engine::GameObjectTemplate>("Assets/Res/prefabs/ui/Login.prefab");
//   ...                                                   // count +1 per load
//   rm.ReleaseResouce("Assets/Res/prefabs/ui/Login.prefab");  // -1; parked at zero
//   rm.AsyncLoadResource(path, onDone, RES_HIGHT);        // onDone(path, asset, p1, p2, p3) later
//
// Main thread only. The cache borrows the configuration records of AssetBundleManager; assets
// belong to their bundles, which close when the last entry loaded from them is destroyed. Every
// asset taken here is given back with a matching ReleaseResouce. Returned pointers are borrowed:
// keep a Handle<T> across frames.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/asset.h"
#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "shell/base/singleton.h"
#include "shell/resource/async_load_res_param.h"
#include "shell/resource/class_object_pool.h"
#include "shell/resource/cmap_list.h"
#include "shell/resource/resouce_item.h"

namespace keel::shell {

class ResouceObj;

class ResourceManager : public Singleton<ResourceManager> {
public:
    static constexpr int MAXCACHECOUNT = 100;     // unreferenced entries at which wash-out starts
    static constexpr int WASH_OUT_BATCH = 50;     // entries destroyed per wash-out round
    static constexpr int64_t MAXLOADRESTIME = 200000;  // loading routine budget, 100 ns ticks (20 ms)
    static constexpr int ASYNC_PARAM_POOL_CAPACITY = 50;
    static constexpr int ASYNC_CALLBACK_POOL_CAPACITY = 100;

    // Creates the loading queues and starts the loading routine on `mono`; it runs until that
    // component is destroyed. Call once, after AssetBundleManager::LoadAssetBundleConfig.
    void Init(engine::ScriptComponent* mono);
    // Stops the loading routine (DestroyInstance): it must not run on without its manager.
    ~ResourceManager();

    // Synchronous load of an asset of kind T (a GameObjectTemplate, Sprite, SpriteAtlas, TextAsset,
    // ... or engine::Asset for any kind). Adds one hold, also when the cached asset is of another
    // kind (null is then returned). Null for an empty path or a failed load.
    template <class T>
    T* LoadResource(const std::string& path) {
        return dynamic_cast<T*>(LoadAsset(path, KindOf<T>()));
    }
    // Synchronous load on behalf of a scene-object record: sets resObj->m_ResItem and adds one
    // hold; a template not cached yet takes resObj->m_bClear as its m_Clear. Null for a null record.
    ResouceObj* LoadResource(const std::string& path, ResouceObj* resObj);
    // Loads an asset into the cache without holding it: cached with count 0, listed as
    // unreferenced and kept by ClearCache (a wash-out may still drop it).
    void PreloadRes(const std::string& path);

    // Give back one hold. With destoryObj the entry is destroyed once nobody holds it; without,
    // it is parked at the head of the unreferenced list. False (after an error log) when the
    // object, path or record is not cached. The record form always destroys its copy.
    bool ReleaseResouce(const engine::Object* obj, bool destoryObj = false);
    bool ReleaseResouce(const std::string& path, bool destoryObj = false);
    bool ReleaseResouce(ResouceObj* resObj, bool destoryObj = false);

    // Move counts without loading or destroying; the new count, or 0 when not cached.
    int IncreaseResouceRef(uint32_t crc = 0, int count = 1);
    int IncreaseResouceRef(const ResouceObj* resObj, int count = 1);
    int DecreaseResoucerRef(uint32_t crc, int count = 1);
    int DecreaseResoucerRef(const ResouceObj* resObj, int count = 1);

    // Destroys every unheld entry that may be cleared (m_Clear).
    void ClearCache();

    // The sprite atlas at `path` (one hold per call, never released here), or null after an
    // error log; the second form returns its sprite `name` (null when absent; the atlas stays held).
    engine::SpriteAtlas* LoadSpriteBySpriteAtlas(const std::string& path);
    engine::Sprite* LoadSpriteBySpriteAtlas(const std::string& path, const std::string& name);

    // Internal steps shared by the synchronous, asynchronous and scene-object loads.
    ResouceItem* GetCacheResouceItem(uint32_t crc, int addrefcount = 1);
    void CacheResource(const std::string& path, ResouceItem* item, engine::Asset* obj, int addrefcount = 1);
    void WashOut();
    void DestoryResouceItme(ResouceItem* item, bool destroyCache = false);

    // Asynchronous loading.
    // The next request id: 0, 1, 2, ...
    int64_t CreatGuid() { return m_Guid++; }
    // Object form. A cached asset is handed to dealFinish before this returns (one hold); else
    // the request joins the pending one for the resource or is queued at `priority`, and
    // dealFinish runs when the asset has loaded (one hold per waiting callback).
    void AsyncLoadResource(const std::string& path, OnAsyncObjFinish dealFinish, LoadResPriority priority,
                           bool isSprite = false, AsyncParam param1 = {}, AsyncParam param2 = {},
                           AsyncParam param3 = {}, uint32_t crc = 0);
    // Record form, keyed by resObj->m_Crc; dealfinish receives resObj with m_ResItem set.
    void AsyncLoadResource(const std::string& path, ResouceObj* resObj, OnAsyncFinsih dealfinish,
                           LoadResPriority priority);
    // Withdraws the record-form callers of `res` from a request that has not started loading;
    // true when that left the request without callers and it was dropped.
    bool CancleLoad(ResouceObj* res);

    // Diagnostics and tests.
    const std::unordered_map<uint32_t, ResouceItem*>& assetDic() const { return AssetDic; }
    const CMapList<ResouceItem*>& noRefrenceAssetMapList() const { return m_NoRefrenceAssetMapList; }
    const AsyncLoadResParam* FindLoadingRequest(uint32_t crc) const;
    int QueuedCount(LoadResPriority priority) const { return static_cast<int>(m_LoadingAssetList[priority].size()); }

private:
    friend class Singleton<ResourceManager>;
    ResourceManager() = default;

    template <class T>
    static constexpr engine::AssetKind KindOf() {
        if constexpr (requires { T::KIND; })
            return T::KIND;
        else
            return engine::AssetKind::Any;
    }

    // LoadResource<T>: the cached or newly loaded asset of `kind` (Any for every kind), one hold.
    engine::Asset* LoadAsset(const std::string& path, engine::AssetKind kind);
    // Opens the bundles of `crc`, loads the asset of `kind` and stores it with one hold; the
    // bundle references go back when nothing is stored. The configuration record (its m_Obj set
    // when stored), or null for an unknown key.
    ResouceItem* LoadAndCache(const std::string& path, uint32_t crc, engine::AssetKind kind);
    // The cache entry whose asset has this instance id (the one stored last), or null.
    ResouceItem* FindByGuid(int32_t guid) const;
    void IndexGuid(ResouceItem* item);
    void UnindexGuid(const ResouceItem* item);
    // -1 on a cached entry, then destroy it with destroyCache.
    void ReleaseEntry(ResouceItem* item, bool destroyCache);
    static float Now();

    // The loading routine and the completion of one request.
    engine::Routine AsyncLoadCor();
    void CompleteRequest(AsyncLoadResParam* param, ResouceItem* opened, engine::Asset* obj);
    AsyncLoadResParam* NewRequest(uint32_t crc, const std::string& path, bool sprite, LoadResPriority priority);

    std::unordered_map<uint32_t, ResouceItem*> AssetDic;  // key -> entry whose asset is stored
    CMapList<ResouceItem*> m_NoRefrenceAssetMapList;      // head: most recently released
    // Instance id of a stored asset -> its entries in storage order (entries may share an asset).
    std::unordered_map<int32_t, std::vector<ResouceItem*>> m_GuidIndex;

    int64_t m_Guid = 0;
    ClassObjectPool<AsyncLoadResParam> m_AsyncLoadResParamPool{ASYNC_PARAM_POOL_CAPACITY};
    ClassObjectPool<AsyncCallBack> m_AsyncCallBackPool{ASYNC_CALLBACK_POOL_CAPACITY};
    engine::Handle<engine::ScriptComponent> m_Startmono;
    engine::Coroutine m_LoadRoutine;  // the loading routine started on m_Startmono
    std::array<std::deque<AsyncLoadResParam*>, RES_NUM> m_LoadingAssetList;  // first in, first out
    std::unordered_map<uint32_t, std::unique_ptr<AsyncLoadResParam>> m_LoadingAssetDic;  // owns pending
};

}  // namespace keel::shell
