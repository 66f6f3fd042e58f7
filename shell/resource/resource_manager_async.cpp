// ResourceManager: asynchronous requests, the loading routine on the host component, completion
// of merged requests and cancelling.
#include <algorithm>
#include <chrono>

#include "platform/engine/asset_bundle.h"
#include "platform/engine/routine.h"
#include "shell/resource/asset_bundle_manager.h"
#include "shell/resource/crc32.h"
#include "shell/resource/resouce_obj.h"
#include "shell/resource/resource_manager.h"

namespace keel::shell {

namespace {

// Wall-clock time in ticks of 100 ns.
int64_t NowTicks() {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

LoadResPriority Valid(LoadResPriority priority) {
    return priority >= RES_HIGHT && priority < RES_NUM ? priority : RES_SLOW;
}

}  // namespace

void ResourceManager::Init(engine::ScriptComponent* mono) {
    for (auto& queue : m_LoadingAssetList) queue.clear();
    m_Startmono = mono;
    if (mono != nullptr) m_LoadRoutine = mono->StartCoroutine(AsyncLoadCor());
}

ResourceManager::~ResourceManager() {
    if (engine::ScriptComponent* host = m_Startmono.Get()) host->StopCoroutine(m_LoadRoutine);
}

AsyncLoadResParam* ResourceManager::NewRequest(uint32_t crc, const std::string& path, bool sprite,
                                               LoadResPriority priority) {
    auto it = m_LoadingAssetDic.find(crc);
    if (it != m_LoadingAssetDic.end()) return it->second.get();
    std::unique_ptr<AsyncLoadResParam> param = m_AsyncLoadResParamPool.Spawn(true);
    param->m_Crc = crc;
    param->m_Path = path;
    param->m_Sprite = sprite;
    param->m_Priority = Valid(priority);
    AsyncLoadResParam* raw = param.get();
    m_LoadingAssetDic.emplace(crc, std::move(param));
    m_LoadingAssetList[raw->m_Priority].push_back(raw);
    return raw;
}

void ResourceManager::AsyncLoadResource(const std::string& path, OnAsyncObjFinish dealFinish,
                                        LoadResPriority priority, bool isSprite, AsyncParam param1,
                                        AsyncParam param2, AsyncParam param3, uint32_t crc) {
    const uint32_t key = crc != 0 ? crc : Crc32::GetCrc32(path);
    if (ResouceItem* item = GetCacheResouceItem(key)) {
        if (dealFinish) dealFinish(path, item->m_Obj.Get(), param1, param2, param3);
        return;
    }
    AsyncLoadResParam* param = NewRequest(key, path, isSprite, priority);
    std::unique_ptr<AsyncCallBack> callBack = m_AsyncCallBackPool.Spawn(true);
    callBack->m_DealObjFinish = std::move(dealFinish);
    callBack->m_Param1 = std::move(param1);
    callBack->m_Param2 = std::move(param2);
    callBack->m_Param3 = std::move(param3);
    param->m_CallBackList.push_back(std::move(callBack));
}

void ResourceManager::AsyncLoadResource(const std::string& path, ResouceObj* resObj, OnAsyncFinsih dealfinish,
                                        LoadResPriority priority) {
    if (resObj == nullptr) return;
    if (ResouceItem* item = GetCacheResouceItem(resObj->m_Crc)) {
        resObj->m_ResItem = item;
        if (dealfinish) dealfinish(path, resObj, {}, {}, {});
        return;
    }
    AsyncLoadResParam* param = NewRequest(resObj->m_Crc, path, false, priority);
    std::unique_ptr<AsyncCallBack> callBack = m_AsyncCallBackPool.Spawn(true);
    callBack->m_DealFinish = std::move(dealfinish);
    callBack->m_ResObj = resObj;
    param->m_CallBackList.push_back(std::move(callBack));
}

engine::Routine ResourceManager::AsyncLoadCor() {
    int64_t lastYieldTime = NowTicks();
    while (true) {
        bool haveYield = false;
        for (int i = 0; i < RES_NUM; ++i) {
            if (!m_LoadingAssetList[RES_HIGHT].empty())
                i = RES_HIGHT;
            else if (!m_LoadingAssetList[RES_MIDDLE].empty())
                i = RES_MIDDLE;
            std::deque<AsyncLoadResParam*>& queue = m_LoadingAssetList[i];
            if (queue.empty()) continue;
            AsyncLoadResParam* param = queue.front();
            queue.pop_front();

            // A resource loaded synchronously since it was queued is answered from the cache:
            // opening its bundles again would take references no entry gives back.
            ResouceItem* opened = nullptr;
            engine::Asset* obj = nullptr;
            if (!AssetDic.contains(param->m_Crc)) {
                opened = AssetBundleManager::Instance().LoadResouceAssetBundle(param->m_Crc);
                engine::AssetBundle* bundle = opened ? opened->m_AssetBundle.Get() : nullptr;
                if (bundle != nullptr) {
                    std::shared_ptr<engine::AssetBundleRequest> request = bundle->LoadAssetAsync(
                        opened->m_AssetName, param->m_Sprite ? engine::AssetKind::Sprite : engine::AssetKind::Any);
                    co_await engine::WaitFor(request);
                    if (request->isDone()) obj = request->asset();
                    lastYieldTime = NowTicks();
                }
            }
            CompleteRequest(param, opened, obj);

            if (NowTicks() - lastYieldTime > MAXLOADRESTIME) {
                co_await engine::NextFrame{};
                lastYieldTime = NowTicks();
                haveYield = true;
            }
        }
        if (!haveYield || NowTicks() - lastYieldTime > MAXLOADRESTIME) {
            lastYieldTime = NowTicks();
            co_await engine::NextFrame{};
        }
    }
}

void ResourceManager::CompleteRequest(AsyncLoadResParam* param, ResouceItem* opened, engine::Asset* obj) {
    // The request leaves the pending map before its callbacks run, so that a callback asking for
    // the same resource again makes a request of its own instead of joining this finished one.
    std::unique_ptr<AsyncLoadResParam> owned = std::move(m_LoadingAssetDic.at(param->m_Crc));
    m_LoadingAssetDic.erase(param->m_Crc);
    AssetBundleManager& bundles = AssetBundleManager::Instance();
    const int waiting = static_cast<int>(param->m_CallBackList.size());

    if (AssetDic.contains(param->m_Crc)) {
        // Cached when taken, or loaded synchronously while this load ran.
        bundles.ReleaseAsset(opened);
        obj = GetCacheResouceItem(param->m_Crc, waiting)->m_Obj.Get();
    } else {
        CacheResource(param->m_Path, opened, obj, waiting);
        if (obj == nullptr) bundles.ReleaseAsset(opened);
    }

    ResouceItem* record = bundles.FindResourceItme(param->m_Crc);
    for (std::unique_ptr<AsyncCallBack>& callBack : param->m_CallBackList) {
        if (callBack->m_DealFinish && callBack->m_ResObj != nullptr) {
            ResouceObj* resObj = callBack->m_ResObj;
            resObj->m_ResItem = record;
            callBack->m_DealFinish(param->m_Path, resObj, resObj->m_Param1, resObj->m_Param2, resObj->m_Param3);
            callBack->m_DealFinish = nullptr;
        }
        if (callBack->m_DealObjFinish) {
            callBack->m_DealObjFinish(param->m_Path, obj, callBack->m_Param1, callBack->m_Param2, callBack->m_Param3);
            callBack->m_DealObjFinish = nullptr;
        }
        callBack->Reset();
        m_AsyncCallBackPool.Recycle(std::move(callBack));
    }
    owned->Reset();
    m_AsyncLoadResParamPool.Recycle(std::move(owned));
}

bool ResourceManager::CancleLoad(ResouceObj* res) {
    if (res == nullptr) return false;
    auto it = m_LoadingAssetDic.find(res->m_Crc);
    if (it == m_LoadingAssetDic.end()) return false;
    AsyncLoadResParam* param = it->second.get();
    std::deque<AsyncLoadResParam*>& queue = m_LoadingAssetList[param->m_Priority];
    auto queued = std::find(queue.begin(), queue.end(), param);
    if (queued == queue.end()) return false;
    auto& callBacks = param->m_CallBackList;
    for (size_t i = callBacks.size(); i-- > 0;) {
        if (callBacks[i]->m_ResObj != res) continue;
        callBacks[i]->Reset();
        m_AsyncCallBackPool.Recycle(std::move(callBacks[i]));
        callBacks.erase(callBacks.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (!callBacks.empty()) return false;
    queue.erase(queued);
    param->Reset();
    m_AsyncLoadResParamPool.Recycle(std::move(it->second));
    m_LoadingAssetDic.erase(it);
    return true;
}

const AsyncLoadResParam* ResourceManager::FindLoadingRequest(uint32_t crc) const {
    auto it = m_LoadingAssetDic.find(crc);
    return it == m_LoadingAssetDic.end() ? nullptr : it->second.get();
}

}  // namespace keel::shell
