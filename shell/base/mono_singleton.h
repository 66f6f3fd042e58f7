#pragma once
// MonoSingleton<T>: the base of singleton components placed in a scene.
//
// Instance() returns the registered component and never creates one. A component registers
// itself when it awakes if none is registered; a second one logs
// "Get a second instance of this class" + its type name and stays unregistered (it is not
// destroyed). The registration ends when the registered component is destroyed.
//
//   class RFramework : public MonoSingleton<RFramework> {
//   public: static constexpr const char* TYPE_NAME = "RFramework"; ... };
//
// Main thread only. The scene object owns the component; Instance() borrows it.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/log.h"

namespace keel::shell {

template <class T>
class MonoSingleton : public engine::ScriptComponent {
public:
    static T* Instance() { return m_Instance.Get(); }

    void Awake() override {
        if (!m_Instance) {
            m_Instance = static_cast<T*>(this);
        } else if (m_Instance.Get() != this) {
            engine::Log::Error(std::string("Get a second instance of this class") + T::TYPE_NAME);
        }
    }

private:
    inline static engine::Handle<T> m_Instance;  // empty once the component is gone
};

}  // namespace keel::shell
