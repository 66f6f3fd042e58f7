#pragma once
// CreatePersistentInstance<T>(): the "created on first use" rule of the shell's script-facing
// managers that no scene places (asset, audio, advert managers, the native bridge): a new root
// scene object named after the class, kept across scene changes, at position and rotation zero
// with scale one, carrying the component.
//
//   static AssetManager* instance() {
//       if (!mInst) mInst = CreatePersistentInstance<AssetManager>("AssetManager");
//       return mInst.Get();   // mInst: a Handle<AssetManager>, empty once the component is gone
//   }
//
// Main thread only. The scene object owns the component; the caller keeps a handle to it.

#include "platform/engine/engine.h"

namespace keel::shell {

template <class T>
T* CreatePersistentInstance(const char* name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    engine::Engine::KeepAcrossScenes(go);
    go->transform()->setLocalPosition({0, 0, 0});
    go->transform()->setLocalRotation(engine::Quat::Identity());
    go->transform()->setLocalScale({1, 1, 1});
    return go->AddComponent<T>();
}

}  // namespace keel::shell
