// Engine objects: instance ids and the slot map behind Handle<T>.
#include "platform/engine/object.h"

#include "platform/engine/routine_scheduler.h"

#include <unordered_map>
#include <vector>

namespace keel::engine {
namespace {

using detail::ObjectSlot;

struct Registry {
    std::vector<ObjectSlot> slots;
    uint32_t freeHead = 0;
    int32_t nextId = 1;
    size_t live = 0;
    std::unordered_map<int32_t, uint32_t> byId;

    Registry() { AddSlot(); }  // slot 0 is never used, so a default handle is empty
    ~Registry() { detail::g_objectSlots = {}; }
    // Appends a free slot and shows the (maybe moved) table to handles.
    void AddSlot() {
        slots.push_back({});
        detail::g_objectSlots = {slots.data(), static_cast<uint32_t>(slots.size())};
    }
};

Registry& Slots() {
    static Registry registry;
    return registry;
}

}  // namespace

Object::Object() : Object(std::string()) {}

Object::Object(std::string name) : m_name(std::move(name)) {
    Registry& r = Slots();
    uint32_t index;
    if (r.freeHead != 0) {
        index = r.freeHead;
        r.freeHead = r.slots[index].nextFree;
    } else {
        index = static_cast<uint32_t>(r.slots.size());
        r.AddSlot();
    }
    ObjectSlot& slot = r.slots[index];
    slot.object = this;
    m_slotIndex = index;
    m_slotGeneration = slot.generation;
    m_instanceId = r.nextId++;
    r.byId.emplace(m_instanceId, index);
    ++r.live;
}

Object::~Object() {
    detail::EndRoutinesFor(*this);
    Registry& r = Slots();
    ObjectSlot& slot = r.slots[m_slotIndex];
    slot.object = nullptr;
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    slot.nextFree = r.freeHead;
    r.freeHead = m_slotIndex;
    r.byId.erase(m_instanceId);
    --r.live;
}

Object* Object::FindObjectFromInstanceID(int32_t id) {
    Registry& r = Slots();
    auto it = r.byId.find(id);
    return it == r.byId.end() ? nullptr : r.slots[it->second].object;
}

namespace detail {
constinit ObjectSlotView g_objectSlots;
size_t LiveObjectCount() { return Slots().live; }
}  // namespace detail

}  // namespace keel::engine
