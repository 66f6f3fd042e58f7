#pragma once
// ClassPoolRegistry: one shared ClassObjectPool per element type, created on first request.
//
// The process has one registry, held by the object manager; ObjectManager::GetOrCreatClassPool
// is the usual way in. Low-level containers that must not depend on the object manager's header
// (the pooled linked list) reach the same registry through ClassPoolRegistry::Shared().
//
//   ClassObjectPool<Record>& pool = ClassPoolRegistry::Shared().GetOrCreatClassPool<Record>(500);
//
// Main thread only. The registry owns its pools; they live as long as the process and are never
// removed, so the returned reference stays valid.

#include <memory>
#include <typeindex>
#include <unordered_map>

#include "shell/resource/class_object_pool.h"

namespace keel::shell {

class ClassPoolRegistry {
public:
    // The registry the object manager holds (creates the object manager on first use).
    static ClassPoolRegistry& Shared();

    // The pool of T; built with `maxcount` when there is none yet. An existing pool keeps the
    // capacity it was built with, whatever `maxcount` says now.
    template <class T>
    ClassObjectPool<T>& GetOrCreatClassPool(int maxcount) {
        const std::type_index key(typeid(T));
        auto it = m_Pools.find(key);
        if (it == m_Pools.end())
            it = m_Pools.emplace(key, std::make_unique<ClassObjectPool<T>>(maxcount)).first;
        return static_cast<ClassObjectPool<T>&>(*it->second);
    }

private:
    std::unordered_map<std::type_index, std::unique_ptr<ClassObjectPoolBase>> m_Pools;
};

}  // namespace keel::shell
