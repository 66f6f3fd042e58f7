#pragma once
// Engine objects and weak handles to them.
//
// Every engine object (scene object, component, asset) has an int32 instance id, never reused,
// and a name. Whoever does not own an object holds a Handle<T>: it resolves in O(1) through a
// slot map (index + generation) and turns empty once the object is destroyed, so "missing or
// destroyed" is one test.
//
//   Handle<GameObject> h = go;      // weak
//   if (GameObject* g = h.Get()) ...  // nullptr once destroyed
//
// Main thread only. Objects are owned by their container (scene, scene object, bundle).

#include <cstdint>
#include <string>

#include "platform/engine/object_fwd.h"

namespace keel::engine {

class Object {
public:
    Object();
    explicit Object(std::string name);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int32_t GetInstanceID() const { return m_instanceId; }
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // The live object with this instance id, or nullptr.
    static Object* FindObjectFromInstanceID(int32_t id);

    uint32_t SlotIndex() const { return m_slotIndex; }
    uint32_t SlotGeneration() const { return m_slotGeneration; }

private:
    std::string m_name;
    int32_t m_instanceId;
    uint32_t m_slotIndex;
    uint32_t m_slotGeneration;
};

namespace detail {
// One slot of the table behind Handle<T>: its object while the generation matches.
struct ObjectSlot {
    Object* object = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
};
// The slot table as handles read it, kept current as objects come and go (object.cpp), so a
// handle resolves inline.
struct ObjectSlotView {
    const ObjectSlot* slots = nullptr;
    uint32_t count = 0;
};
extern constinit ObjectSlotView g_objectSlots;

// The object in the slot if its generation matches, else nullptr.
inline Object* ResolveSlot(uint32_t index, uint32_t generation) {
    const ObjectSlotView view = g_objectSlots;
    if (index >= view.count) return nullptr;
    const ObjectSlot& slot = view.slots[index];
    return slot.generation == generation ? slot.object : nullptr;
}
// Number of live engine objects (tests and diagnostics).
size_t LiveObjectCount();
}  // namespace detail

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(const T* object)  // NOLINT: implicit, a handle is how a pointer is kept
        : m_index(object ? object->SlotIndex() : 0),
          m_generation(object ? object->SlotGeneration() : 0) {}

    T* Get() const {
        return static_cast<T*>(detail::ResolveSlot(m_index, m_generation));
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { m_index = m_generation = 0; }
    // Same target object (even after it is gone).
    friend bool operator==(const Handle& a, const Handle& b) {
        return a.m_index == b.m_index && a.m_generation == b.m_generation;
    }

    // A handle to the same object seen as a derived type, empty when it is not one.
    template <class U>
    Handle<U> As() const {
        return Handle<U>(dynamic_cast<U*>(Get()));
    }

private:
    uint32_t m_index = 0;
    uint32_t m_generation = 0;  // 0 never matches a live slot
};

}  // namespace keel::engine
