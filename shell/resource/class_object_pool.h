#pragma once
// ClassObjectPool<T>: a bounded stack of reusable objects, so that bookkeeping records are not
// allocated per load in steady state.
//
// The pool is filled with `maxcount` objects when it is built. Spawn hands out the object given
// back last; Recycle takes one back unless the pool already holds its capacity. The pool never
// resets an object: whoever gives one back clears it first.
//
//   ClassObjectPool<Request> pool(50);
//   std::unique_ptr<Request> r = pool.Spawn(true);
//   r->Reset(); pool.Recycle(std::move(r));
//
// Main thread only. Spawn transfers ownership to the caller; Recycle transfers it back, and an
// object the pool does not keep is deleted.

#include <memory>
#include <vector>

namespace keel::shell {

// The common base lets the class-pool registry hold pools of every element type.
class ClassObjectPoolBase {
public:
    virtual ~ClassObjectPoolBase() = default;
};

template <class T>
class ClassObjectPool : public ClassObjectPoolBase {
public:
    // Capacity `maxcount`; 0 or less means unbounded and starts empty.
    explicit ClassObjectPool(int maxcount) : m_MaxCount(maxcount) {
        if (maxcount <= 0) return;
        m_Pool.reserve(static_cast<std::size_t>(maxcount));
        for (int i = 0; i < maxcount; ++i) m_Pool.push_back(std::make_unique<T>());
    }

    ClassObjectPool(const ClassObjectPool&) = delete;
    ClassObjectPool& operator=(const ClassObjectPool&) = delete;

    // The most recently returned object; when the stack is empty a new object if
    // `creatIfPoolEmpty` is set, otherwise nothing.
    std::unique_ptr<T> Spawn(bool creatIfPoolEmpty) {
        std::unique_ptr<T> obj;
        if (!m_Pool.empty()) {
            obj = std::move(m_Pool.back());
            m_Pool.pop_back();
        } else if (creatIfPoolEmpty) {
            obj = std::make_unique<T>();
        } else {
            return nullptr;
        }
        ++m_NoRecycleCount;
        return obj;
    }

    // Takes `obj` back: true when it was kept, false when it is empty or the pool is full (the
    // object is then deleted).
    bool Recycle(std::unique_ptr<T> obj) {
        if (obj == nullptr) return false;
        --m_NoRecycleCount;
        if (m_MaxCount > 0 && static_cast<int>(m_Pool.size()) >= m_MaxCount) return false;
        m_Pool.push_back(std::move(obj));
        return true;
    }

    // Objects waiting on the stack.
    int FreeCount() const { return static_cast<int>(m_Pool.size()); }
    int MaxCount() const { return m_MaxCount; }
    // Objects handed out and not yet given back (diagnostic only).
    int NoRecycleCount() const { return m_NoRecycleCount; }

private:
    std::vector<std::unique_ptr<T>> m_Pool;
    int m_MaxCount = 0;
    int m_NoRecycleCount = 0;
};

}  // namespace keel::shell
