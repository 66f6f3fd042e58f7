// AssetManager's skeletal members: UI and scene skeletons given to script objects from skeleton
// data assets of the resource manager, animations started with callbacks, speed, asset swaps
// and releases.
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/routine.h"
#include "platform/engine/transform.h"
#include "platform/skeleton/ui_skeleton.h"
#include "platform/skeleton/world_skeleton.h"
#include "shell/assets/asset_manager.h"
#include "shell/resource/resource_manager.h"
#include "shell/script/game_object_util.h"

namespace keel::shell {

using engine::GameObject;
using engine::SkeletonDataAsset;
using skeleton::NoticeKind;
using skeleton::UiSkeleton;
using skeleton::WorldSkeleton;

namespace {

constexpr int UI_LAYER = 5;

SkeletonDataAsset* LoadSkeletonData(const std::string& path) {
    return ResourceManager::Instance().LoadResource<SkeletonDataAsset>(path);
}

// The name a data asset goes by: the last segment of its path, up to its first dot
// ("Assets/Res/spine/hero.skel.json" -> "hero").
std::string ShortName(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    return name.substr(0, name.find('.'));
}

template <class T>
T* ComponentOf(GameObject* obj) {
    return obj ? obj->GetComponent<T>() : nullptr;
}

}  // namespace

UiSkeleton* AssetManager::AddUiSkeleton(GameObject* obj, SkeletonDataAsset* data) {
    auto* graphic = obj->AddComponent<UiSkeleton>();
    graphic->setSkeletonDataAsset(data);
    graphic->Initialize(false);
    graphic->material = m_spineMaterial.get();
    graphic->FitCanvasRenderers();
    return graphic;
}

engine::Routine AssetManager::AddSpineAssetToParent(std::string path,
                                                    engine::Handle<GameObject> parent,
                                                    std::string nodeName, std::string aniName,
                                                    bool isLoop, ObjectCallback func,
                                                    float playSpeed) {
    co_await engine::NextFrame{};
    auto* node = GameObject::Create(nodeName.empty() ? "spine_ani" : nodeName,
                                    GameObject::TransformKind::Rect);
    UiSkeleton* graphic = AddUiSkeleton(node, LoadSkeletonData(path));
    graphic->timeScale = playSpeed;
    graphic->cullTransparentMesh = false;
    if (GameObject* p = parent.Get()) node->transform()->SetParent(p->transform(), false);
    node->transform()->setLocalPosition({0, 0, 0});
    node->setLayer(UI_LAYER);
    if (!aniName.empty()) graphic->startingAnimation = aniName;
    graphic->startingLoop = isLoop;
    graphic->Initialize(true);
    if (func) func(node);
}

void AssetManager::AsyncAddSpineAssetToParent(std::string path, GameObject* parent,
                                              std::string nodeName, std::string aniName,
                                              bool isLoop, ObjectCallback func, float playSpeed) {
    StartCoroutine(AddSpineAssetToParent(std::move(path), parent, std::move(nodeName),
                                         std::move(aniName), isLoop, std::move(func), playSpeed));
}

GameObject* AssetManager::LoasUISpineAsset(const std::string& path, GameObject* obj) {
    if (!obj || obj->GetComponent<UiSkeleton>()) return obj;
    return AddUiSkeleton(obj, LoadSkeletonData(path))->gameObject();
}

GameObject* AssetManager::LoasSpineAsset(const std::string& path, GameObject* obj) {
    if (!obj || obj->GetComponent<WorldSkeleton>()) return obj;
    auto* s = obj->AddComponent<WorldSkeleton>();
    s->setSkeletonDataAsset(LoadSkeletonData(path));
    s->Initialize(true, false);
    return s->gameObject();
}

engine::Routine AssetManager::DownLoadUISpineAsset(std::string path,
                                                   engine::Handle<GameObject> obj,
                                                   ObjectCallback func) {
    co_await engine::NextFrame{};
    SkeletonDataAsset* data = LoadSkeletonData(path);
    if (!data) {
        engine::Log::Info("此路径资源为空，请检测！" + path);
        co_return;
    }
    bool same = false;
    if (UiSkeleton* old = ComponentOf<UiSkeleton>(obj.Get())) {
        const std::string segment = path.substr(path.rfind('/') + 1);
        SkeletonDataAsset* current = old->skeletonDataAsset();
        same = current && segment.find(ShortName(current->name())) != std::string::npos;
        if (!same) {
            ReleaseSpineRes(old, true);
            engine::Engine::Destroy(old);
            GameObjectUtil::RemoveAllChildButName(obj.Get(), "Renderer");
            co_await engine::NextFrame{};
        }
    }
    GameObject* target = obj.Get();
    if (!target) {  // gone while waiting: the new hold goes back
        ResourceManager::Instance().ReleaseResouce(data);
        co_return;
    }
    // The same asset keeps the existing graphic (and the hold this load added).
    if (!same) AddUiSkeleton(target, data)->raycastTarget = false;
    if (func) func(target);
}

void AssetManager::AsyncLoasUISpineAsset(std::string path, GameObject* obj, ObjectCallback func) {
    StartCoroutine(DownLoadUISpineAsset(std::move(path), obj, std::move(func)));
}

void AssetManager::SetUISpineAssetAnimator(GameObject* spinObj, const std::string& animationName,
                                           bool isLoop, ObjectCallback func1,
                                           std::function<void(const std::string&)> func2) {
    UiSkeleton* graphic = ComponentOf<UiSkeleton>(spinObj);
    if (!graphic) return;
    graphic->startingAnimation = animationName;
    graphic->startingLoop = isLoop;
    if (!graphic->Initialize(true)) return;
    engine::Handle<UiSkeleton> handle(graphic);
    graphic->state()->Listen(NoticeKind::Complete, [handle, func1](const auto&) {
        if (UiSkeleton* g = handle.Get(); g && func1) func1(g->gameObject());
    });
    if (func2)
        graphic->state()->Listen(NoticeKind::Event,
                                 [func2](const auto& n) { func2(n.event->name); });
}

void AssetManager::SetSpineAssetAnimator(GameObject* spinObj, const std::string& animationName,
                                         bool isLoop, std::function<void()> func) {
    WorldSkeleton* s = ComponentOf<WorldSkeleton>(spinObj);
    if (!s) return;
    s->animationName = animationName;
    s->loop = isLoop;
    if (!s->Initialize(true, false)) return;
    skeleton::AnimationState* state = s->state();
    auto id = std::make_shared<int>(0);
    *id = state->Listen(NoticeKind::Complete, [state, id, func](const auto&) {
        state->Unlisten(*id);  // the listener (and the shared id) live on in the drain's copy
        if (func) func();
    });
}

void AssetManager::SetSpinePlaySpeed(GameObject* spineObj, float speed) {
    if (!spineObj) return;
    UiSkeleton* graphic = spineObj->GetComponent<UiSkeleton>();
    if (!graphic) {
        engine::Log::Error("该节点缺少骨骼动画组件：" + spineObj->name());
        return;
    }
    graphic->timeScale = speed;
}

void AssetManager::ChangUISpineAsset(const std::string& path, GameObject* spinObj) {
    UiSkeleton* graphic = ComponentOf<UiSkeleton>(spinObj);
    if (!graphic) return;
    ReleaseSpineRes(graphic, false);
    if (SkeletonDataAsset* data = LoadSkeletonData(path)) {
        graphic->setSkeletonDataAsset(data);
        graphic->FitCanvasRenderers();
    }
}

void AssetManager::ChangSpineAsset(const std::string& path, GameObject* spinObj) {
    WorldSkeleton* s = ComponentOf<WorldSkeleton>(spinObj);
    if (!s) return;
    ReleaseSpineRes(s, false);
    s->setSkeletonDataAsset(LoadSkeletonData(path));
}

engine::Routine AssetManager::DownChangSpineAsset(std::string path,
                                                  engine::Handle<GameObject> obj,
                                                  ObjectCallback func) {
    co_await engine::NextFrame{};
    UiSkeleton* graphic = ComponentOf<UiSkeleton>(obj.Get());
    if (!func || !graphic) co_return;
    ReleaseSpineRes(graphic, false);
    graphic->setSkeletonDataAsset(LoadSkeletonData(path));
    graphic->material = m_spineMaterial.get();
    graphic->FitCanvasRenderers();
    func(graphic->gameObject());
}

void AssetManager::AsyncChangSpineAsset(std::string path, GameObject* obj, ObjectCallback func) {
    StartCoroutine(DownChangSpineAsset(std::move(path), obj, std::move(func)));
}

void AssetManager::ReleaseSpineRes(UiSkeleton* _nowSpineObj, bool _state) {
    if (!_nowSpineObj || !_nowSpineObj->skeletonDataAsset()) return;
    SkeletonDataAsset* asset = _nowSpineObj->skeletonDataAsset();
    _nowSpineObj->setSkeletonDataAsset(nullptr);
    _nowSpineObj->Clear();
    ResourceManager::Instance().ReleaseResouce(asset, _state);
}

void AssetManager::ReleaseSpineRes(WorldSkeleton* _nowSpineObj, bool _state) {
    if (!_nowSpineObj || !_nowSpineObj->skeletonDataAsset()) return;
    SkeletonDataAsset* asset = _nowSpineObj->skeletonDataAsset();
    _nowSpineObj->setSkeletonDataAsset(nullptr);
    ResourceManager::Instance().ReleaseResouce(asset, _state);
}

}  // namespace keel::shell
