// RFramework: registration and the resource framework's start-up order.
#include "shell/resource/r_framework.h"

#include "platform/engine/engine.h"
#include "shell/resource/object_manager.h"
#include "shell/resource/asset_bundle_manager.h"
#include "shell/resource/resource_manager.h"

namespace keel::shell {

void RFramework::Awake() {
    MonoSingleton<RFramework>::Awake();
    engine::Engine::KeepAcrossScenes(gameObject());
}

void RFramework::InitLoad() {
    AssetBundleManager::Instance().LoadAssetBundleConfig();
    ResourceManager::Instance().Init(this);
    ObjectManager::Instance().Init(transform()->Find("RecyclePoolTrs"), transform()->Find("SceneTrs"));
}

}  // namespace keel::shell
