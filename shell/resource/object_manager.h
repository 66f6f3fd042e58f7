#pragma once
// ObjectManager: makes scene objects from templates loaded through the resource manager and
// recycles them in per-resource pools, restoring a recycled copy from its offline data; makes
// copies asynchronously; and holds the class-pool registry the framework's records come from.
//
//   ObjectManager& om = ObjectManager::Instance();
//   GameObject* hero = om.InstantiateObject("Assets/Res/prefabs/hero.prefab", true);
//   om.ReleaseObject(hero);             // parked under RecyclePoolTrs; the template count -1
//   hero = om.InstantiateObject("Assets/Res/prefabs/hero.prefab");   // the same object, restored
//   ClassObjectPool<AssetBundleItem>& pool = om.GetOrCreatClassPool<AssetBundleItem>(500);
//
// Main thread only. Created on first use; it owns its records and the registry's pools (a pool
// reference stays valid while the manager lives). Copies belong to the scene; a copy handed out
// holds one count on its template, a parked copy none. Returned pointers are borrowed.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/transform.h"
#include "shell/base/singleton.h"
#include "shell/resource/async_load_res_param.h"
#include "shell/resource/class_object_pool.h"
#include "shell/resource/class_pool_registry.h"
#include "shell/resource/resouce_obj.h"

namespace keel::shell {

class OfflineData;

class ObjectManager : public Singleton<ObjectManager> {
public:
    static constexpr int RESOUCE_OBJ_POOL_CAPACITY = 1000;

    // The shared pool of T, built with `maxcount` on the first request for T; later requests get
    // the same pool with its first capacity.
    template <class T>
    ClassObjectPool<T>& GetOrCreatClassPool(int maxcount) {
        return m_ClassPoolDic.GetOrCreatClassPool<T>(maxcount);
    }

    // Remembers the parent of parked copies and the parent of copies placed in the scene; either
    // may be empty.
    void Init(engine::Transform* recycleTrs, engine::Transform* sceneTrs);
    engine::Handle<engine::Transform> RecyclePoolTrs;  // parent of parked copies
    engine::Handle<engine::Transform> SceneTrs;        // parent of copies placed in the scene

    // A copy of the template at `path`: a parked one (restored) when there is one, else a new
    // instance. One count on the template either way; null when no copy could be made (then no
    // count is kept). setSceneObj puts it under SceneTrs; bClear lets cache clearing destroy it
    // while parked (and, for a template not cached yet, lets ClearCache drop the template).
    engine::GameObject* InstantiateObject(const std::string& path, bool setSceneObj = false, bool bClear = true);
    // The same without stalling: dealFinish(path, copy, param1, param2, param3) runs at once for a
    // parked copy, else once the template has loaded. The request id (0 for an empty path).
    int64_t InstantiateObjectAsync(const std::string& path, OnAsyncObjFinish dealFinish, LoadResPriority priority,
                                   bool setSceneObject = false, AsyncParam param1 = {}, AsyncParam param2 = {},
                                   AsyncParam param3 = {}, bool bClear = true);
    // Parks a copy made here (at most maxCacheCount per resource, -1 no limit) or destroys it
    // (maxCacheCount 0, or the pool is full) and releases its template with destoryCache.
    // recycleParent: park under RecyclePoolTrs; otherwise it is deactivated where it is.
    void ReleaseObject(engine::GameObject* obj, int maxCacheCount = -1, bool destoryCache = false,
                       bool recycleParent = true);
    // Fills the pool of `path` with `count` parked copies (made with bClear = clear).
    void PreloadGameObject(const std::string& path, int count = 1, bool clear = false);

    // Withdraws an asynchronous copy whose template has not started loading.
    void CancleLoad(int64_t guid);
    bool IsingAsyncLoad(int64_t guid) const;
    bool IsObjectManagerCreat(const engine::GameObject* obj) const;
    OfflineData* FindOfflineData(const engine::GameObject* obj) const;

    // Destroys every parked copy that may be cleared; counts are not touched.
    void ClearCache();
    // Destroys the parked copies of one resource that may be cleared.
    void ClearPoolObject(uint32_t crc);

    // A parked copy of `crc`, restored and counted on its template again, or null.
    ResouceObj* GetObjectFromPool(uint32_t crc);
    // Completion of an asynchronous copy (the record-form callback of the resource manager).
    void OnLoadResouceObjFinish(const std::string& path, ResouceObj* resObj, const AsyncParam& param1 = {},
                                const AsyncParam& param2 = {}, const AsyncParam& param3 = {});

    // Parked copies of `crc` (diagnostics and tests).
    int PoolCount(uint32_t crc) const;

private:
    friend class Singleton<ObjectManager>;
    friend class ClassPoolRegistry;
    ObjectManager();

    // Takes the record of copy id `id` out of m_ResouceObjDic; null when it is not registered.
    std::unique_ptr<ResouceObj> TakeRecord(int32_t id);
    void Recycle(std::unique_ptr<ResouceObj> record);
    // Makes resObj's copy from its template entry; null when the entry holds no scene-object template.
    engine::GameObject* MakeCopy(ResouceObj& resObj);

    // The registry comes first: it outlives every member that holds one of its pools.
    ClassPoolRegistry m_ClassPoolDic;
    ClassObjectPool<ResouceObj>* m_ResourceObjClassPool = nullptr;
    std::unordered_map<uint32_t, std::vector<ResouceObj*>> m_ObjectPoolDic;  // parked, oldest first
    std::unordered_map<int32_t, std::unique_ptr<ResouceObj>> m_ResouceObjDic;  // by copy id; owns
    std::unordered_map<int64_t, std::unique_ptr<ResouceObj>> m_AsyncResObjs;   // pending; owns
};

}  // namespace keel::shell
