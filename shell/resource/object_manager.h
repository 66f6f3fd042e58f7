#pragma once
// ObjectManager: the process-wide object manager. For now it holds the class-pool registry that
// the resource framework's records and list cells come from; the pooling of scene objects made
// from templates (instantiate, release into per-resource pools, asynchronous copies) is added here.
//
//   ClassObjectPool<AssetBundleItem>& pool =
//       ObjectManager::Instance().GetOrCreatClassPool<AssetBundleItem>(500);
//
// Main thread only. Created on first use and never destroyed; it owns the registry and its pools,
// so a pool reference taken from it stays valid for the whole process.

#include "platform/engine/transform.h"
#include "shell/base/singleton.h"
#include "shell/resource/class_object_pool.h"
#include "shell/resource/class_pool_registry.h"

namespace keel::shell {

class ObjectManager : public Singleton<ObjectManager> {
public:
    // The shared pool of T, built with `maxcount` on the first request for T; later requests get
    // the same pool with its first capacity.
    template <class T>
    ClassObjectPool<T>& GetOrCreatClassPool(int maxcount) {
        return m_ClassPoolDic.GetOrCreatClassPool<T>(maxcount);
    }

    // Remembers the parent of pooled (recycled) objects and the parent of objects in use; either
    // may be empty.
    void Init(engine::Transform* recycleTrs, engine::Transform* sceneTrs);
    engine::Handle<engine::Transform> RecyclePoolTrs;  // parent of parked copies
    engine::Handle<engine::Transform> SceneTrs;  // parent of copies placed in the scene

private:
    friend class Singleton<ObjectManager>;
    friend class ClassPoolRegistry;
    ObjectManager() = default;

    ClassPoolRegistry m_ClassPoolDic;
};

}  // namespace keel::shell
