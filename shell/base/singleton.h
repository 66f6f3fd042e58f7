#pragma once
// Singleton<T>: the base of the shell's plain (non-component) managers.
//
// The process-wide instance is made with T's default constructor on the first read of Instance()
// and is never destroyed by the framework. Managers that need a fresh start (the data-table
// manager) also use CreateInstance() and DestroyInstance().
//
//   class Registry : public Singleton<Registry> { ... };
//   Registry::Instance().Add(x);
//
// Main thread only; nothing here locks. The singleton owns its instance: DestroyInstance() deletes
// it, so every reference taken before that call dangles afterwards.

#include <utility>

namespace keel::shell {

template <class T>
class Singleton {
public:
    // The instance, created on first read.
    static T& Instance() {
        if (m_Instance == nullptr) m_Instance = new T();
        return *m_Instance;
    }

    // The same as Instance().
    static T& GetInstance() { return Instance(); }

    // Creates the instance if there is none; an existing one is kept.
    static void CreateInstance() { Instance(); }

    // Deletes the instance; the next read creates a new one. Does nothing when there is none.
    static void DestroyInstance() { delete std::exchange(m_Instance, nullptr); }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() = default;
    ~Singleton() = default;

private:
    inline static T* m_Instance = nullptr;
};

}  // namespace keel::shell
