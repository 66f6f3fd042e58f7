// ObjectManager: the class-pool registry, copies from templates, pools of parked copies,
// asynchronous copies.
#include "shell/resource/object_manager.h"

#include "platform/engine/engine.h"
#include "platform/engine/instantiate.h"
#include "platform/engine/log.h"
#include "shell/base/fail_if.h"
#include "shell/resource/crc32.h"
#include "shell/resource/offline_data.h"
#include "shell/resource/resource_manager.h"

namespace keel::shell {

ClassPoolRegistry& ClassPoolRegistry::Shared() {
    return ObjectManager::Instance().m_ClassPoolDic;
}

ObjectManager::ObjectManager() {
    // Templates name the offline-data components, so they must be known before any loads.
    RegisterOfflineData();
    m_ResourceObjClassPool = &GetOrCreatClassPool<ResouceObj>(RESOUCE_OBJ_POOL_CAPACITY);
}

void ObjectManager::Init(engine::Transform* recycleTrs, engine::Transform* sceneTrs) {
    m_ResourceObjClassPool = &GetOrCreatClassPool<ResouceObj>(RESOUCE_OBJ_POOL_CAPACITY);
    RecyclePoolTrs = recycleTrs;
    SceneTrs = sceneTrs;
}

std::unique_ptr<ResouceObj> ObjectManager::TakeRecord(int32_t id) {
    auto it = m_ResouceObjDic.find(id);
    if (it == m_ResouceObjDic.end()) return nullptr;
    std::unique_ptr<ResouceObj> record = std::move(it->second);
    m_ResouceObjDic.erase(it);
    return record;
}

void ObjectManager::Recycle(std::unique_ptr<ResouceObj> record) {
    if (record == nullptr) return;
    record->Reset();
    m_ResourceObjClassPool->Recycle(std::move(record));
}

engine::GameObject* ObjectManager::MakeCopy(ResouceObj& resObj) {
    engine::Asset* tpl = resObj.m_ResItem ? resObj.m_ResItem->m_Obj.Get() : nullptr;
    engine::GameObject* copy = tpl ? engine::Instantiate(tpl) : nullptr;
    if (copy == nullptr) return nullptr;
    resObj.m_CloneObj = copy;
    resObj.m_CloneObjId = copy->GetInstanceID();
    resObj.m_OfflineData = copy->GetComponent<OfflineData>();
    return copy;
}

ResouceObj* ObjectManager::GetObjectFromPool(uint32_t crc) {
    auto it = m_ObjectPoolDic.find(crc);
    if (it == m_ObjectPoolDic.end() || it->second.empty()) return nullptr;
    ResourceManager::Instance().IncreaseResouceRef(crc, 1);
    ResouceObj* resObj = it->second.front();
    it->second.erase(it->second.begin());
    if (OfflineData* data = resObj->m_OfflineData.Get()) data->ResetProp();
    resObj->m_Already = false;
    return resObj;
}

engine::GameObject* ObjectManager::InstantiateObject(const std::string& path, bool setSceneObj, bool bClear) {
    const uint32_t crc = Crc32::GetCrc32(path);
    engine::GameObject* copy = nullptr;
    if (ResouceObj* parked = GetObjectFromPool(crc)) {
        copy = parked->m_CloneObj.Get();
    } else {
        std::unique_ptr<ResouceObj> resObj = m_ResourceObjClassPool->Spawn(true);
        resObj->m_Crc = crc;
        resObj->m_bClear = bClear;
        ResourceManager& resources = ResourceManager::Instance();
        resources.LoadResource(path, resObj.get());
        copy = MakeCopy(*resObj);
        if (copy == nullptr) {
            // No copy: the count the load took (when it stored a template) goes back with the record.
            if (resObj->m_ResItem != nullptr && resObj->m_ResItem->m_Obj) resources.ReleaseResouce(resObj.get(), false);
            Recycle(std::move(resObj));
            return nullptr;
        }
        m_ResouceObjDic.try_emplace(copy->GetInstanceID(), std::move(resObj));
    }
    if (setSceneObj && copy != nullptr) copy->transform()->SetParent(SceneTrs.Get(), false);
    return copy;
}

int64_t ObjectManager::InstantiateObjectAsync(const std::string& path, OnAsyncObjFinish dealFinish,
                                              LoadResPriority priority, bool setSceneObject, AsyncParam param1,
                                              AsyncParam param2, AsyncParam param3, bool bClear) {
    if (path.empty()) return 0;
    const uint32_t crc = Crc32::GetCrc32(path);
    if (ResouceObj* parked = GetObjectFromPool(crc)) {
        engine::GameObject* copy = parked->m_CloneObj.Get();
        if (setSceneObject && copy != nullptr) copy->transform()->SetParent(SceneTrs.Get(), false);
        if (dealFinish) dealFinish(path, copy, param1, param2, param3);
        return parked->m_Guid;
    }
    ResourceManager& resources = ResourceManager::Instance();
    const int64_t guid = resources.CreatGuid();
    std::unique_ptr<ResouceObj> resObj = m_ResourceObjClassPool->Spawn(true);
    resObj->m_Crc = crc;
    resObj->m_Guid = guid;
    resObj->m_SetSceneParent = setSceneObject;
    resObj->m_bClear = bClear;
    resObj->m_DealFinish = std::move(dealFinish);
    resObj->m_Param1 = std::move(param1);
    resObj->m_Param2 = std::move(param2);
    resObj->m_Param3 = std::move(param3);
    ResouceObj* raw = resObj.get();
    m_AsyncResObjs.emplace(guid, std::move(resObj));
    resources.AsyncLoadResource(
        path, raw,
        [this](const std::string& p, ResouceObj* r, const AsyncParam& a, const AsyncParam& b, const AsyncParam& c) {
            OnLoadResouceObjFinish(p, r, a, b, c);
        },
        priority);
    return guid;
}

void ObjectManager::OnLoadResouceObjFinish(const std::string& path, ResouceObj* resObj, const AsyncParam&,
                                           const AsyncParam&, const AsyncParam&) {
    if (resObj == nullptr) return;
    engine::GameObject* copy = MakeCopy(*resObj);
    std::unique_ptr<ResouceObj> owned;
    if (auto it = m_AsyncResObjs.find(resObj->m_Guid); it != m_AsyncResObjs.end()) {
        owned = std::move(it->second);
        m_AsyncResObjs.erase(it);
    }
    if (copy != nullptr && resObj->m_SetSceneParent) copy->transform()->SetParent(SceneTrs.Get(), false);
    if (resObj->m_DealFinish) {
        // Kept aside: the callback may give the copy back, which resets the record.
        OnAsyncObjFinish dealFinish = resObj->m_DealFinish;
        AsyncParam param1 = resObj->m_Param1, param2 = resObj->m_Param2, param3 = resObj->m_Param3;
        if (copy != nullptr && owned != nullptr) m_ResouceObjDic.try_emplace(copy->GetInstanceID(), std::move(owned));
        dealFinish(path, copy, param1, param2, param3);
    }
    if (owned == nullptr) return;
    // Nobody keeps this record: without a copy the count its template took goes back too.
    if (copy == nullptr && resObj->m_ResItem != nullptr && resObj->m_ResItem->m_Obj)
        ResourceManager::Instance().ReleaseResouce(owned.get(), false);
    Recycle(std::move(owned));
}

void ObjectManager::ReleaseObject(engine::GameObject* obj, int maxCacheCount, bool destoryCache, bool recycleParent) {
    if (obj == nullptr || obj->destroying()) return;
    auto it = m_ResouceObjDic.find(obj->GetInstanceID());
    if (it == m_ResouceObjDic.end()) {
        engine::Log::Info(obj->name() + "对象不是ObjectManager创建的！");
        return;
    }
    ResouceObj* resObj = it->second.get();
    KEEL_FAIL_IF(resObj->m_Already, , "该对象已经放回对象池了，检测自己是否情况引用!");
    if (maxCacheCount != 0) {
        std::vector<ResouceObj*>& pool = m_ObjectPoolDic[resObj->m_Crc];
        if (engine::GameObject* copy = resObj->m_CloneObj.Get()) {
            if (recycleParent)
                copy->transform()->SetParent(RecyclePoolTrs.Get(), true);
            else
                copy->SetActive(false);
        }
        if (maxCacheCount < 0 || static_cast<int>(pool.size()) < maxCacheCount) {
            pool.push_back(resObj);
            resObj->m_Already = true;
            ResourceManager::Instance().DecreaseResoucerRef(resObj->m_Crc, 1);
            return;
        }
    }
    std::unique_ptr<ResouceObj> owned = std::move(it->second);
    m_ResouceObjDic.erase(it);
    ResourceManager::Instance().ReleaseResouce(owned.get(), destoryCache);
    Recycle(std::move(owned));
}

void ObjectManager::PreloadGameObject(const std::string& path, int count, bool clear) {
    std::vector<engine::Handle<engine::GameObject>> copies;
    for (int i = 0; i < count; ++i)
        if (engine::GameObject* copy = InstantiateObject(path, false, clear)) copies.emplace_back(copy);
    for (const auto& copy : copies) ReleaseObject(copy.Get(), -1, false, true);
}

void ObjectManager::CancleLoad(int64_t guid) {
    auto it = m_AsyncResObjs.find(guid);
    if (it == m_AsyncResObjs.end() || !ResourceManager::Instance().CancleLoad(it->second.get())) return;
    std::unique_ptr<ResouceObj> owned = std::move(it->second);
    m_AsyncResObjs.erase(it);
    Recycle(std::move(owned));
}

bool ObjectManager::IsingAsyncLoad(int64_t guid) const {
    return m_AsyncResObjs.contains(guid);
}

bool ObjectManager::IsObjectManagerCreat(const engine::GameObject* obj) const {
    if (obj == nullptr) return false;
    auto it = m_ResouceObjDic.find(obj->GetInstanceID());
    return it != m_ResouceObjDic.end() && it->second != nullptr;
}

OfflineData* ObjectManager::FindOfflineData(const engine::GameObject* obj) const {
    if (obj == nullptr) return nullptr;
    auto it = m_ResouceObjDic.find(obj->GetInstanceID());
    return it != m_ResouceObjDic.end() && it->second ? it->second->m_OfflineData.Get() : nullptr;
}

void ObjectManager::ClearCache() {
    for (auto it = m_ObjectPoolDic.begin(); it != m_ObjectPoolDic.end();) {
        std::vector<ResouceObj*>& pool = it->second;
        for (size_t i = pool.size(); i-- > 0;) {
            ResouceObj* resObj = pool[i];
            if (resObj->m_CloneObjId == 0 || !resObj->m_bClear) continue;
            if (engine::GameObject* copy = resObj->m_CloneObj.Get()) engine::Engine::Destroy(copy);
            pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
            Recycle(TakeRecord(resObj->m_CloneObjId));
        }
        it = pool.empty() ? m_ObjectPoolDic.erase(it) : std::next(it);
    }
}

void ObjectManager::ClearPoolObject(uint32_t crc) {
    auto it = m_ObjectPoolDic.find(crc);
    if (it == m_ObjectPoolDic.end()) return;
    std::vector<ResouceObj*>& pool = it->second;
    for (size_t i = pool.size(); i-- > 0;) {
        ResouceObj* resObj = pool[i];
        if (!resObj->m_bClear) continue;
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
        if (engine::GameObject* copy = resObj->m_CloneObj.Get()) engine::Engine::Destroy(copy);
        Recycle(TakeRecord(resObj->m_CloneObjId));
    }
    if (pool.empty()) m_ObjectPoolDic.erase(it);
}

int ObjectManager::PoolCount(uint32_t crc) const {
    auto it = m_ObjectPoolDic.find(crc);
    return it == m_ObjectPoolDic.end() ? 0 : static_cast<int>(it->second.size());
}

}  // namespace keel::shell
