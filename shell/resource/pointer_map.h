#pragma once
// PointerMap<K, V>: a small hash map keyed by pointer identity that does not allocate per insert.
//
// Choose it over std::unordered_map where inserts and erases run every frame and must not touch
// the heap: the entries live in one flat array (open addressing, linear probing) that grows only
// when it reaches its load limit, and an erase frees its slot at once (backward-shift deletion,
// no tombstones), so a map whose size stays bounded stops allocating after it has grown once.
// Differences from std::unordered_map: null is never a key; any insert or erase may move entries,
// so pointers returned by Find are valid only until the next change.
//
//   PointerMap<Item*, int> m;
//   m.Insert(&a, 1); if (int* v = m.Find(&a)) ++*v; m.Erase(&a);
//
// Not thread-safe; the map owns copies of its values, never the pointed-to keys.

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace keel::shell {

template <class K, class V>
class PointerMap {
    static_assert(std::is_pointer_v<K>, "PointerMap keys are pointers");

public:
    // The value stored under `key`, or null when absent.
    V* Find(K key) {
        if (key == nullptr || m_Size == 0) return nullptr;
        Slot& slot = m_Slots[Probe(key)];
        return slot.key == key ? &slot.value : nullptr;
    }
    const V* Find(K key) const { return const_cast<PointerMap*>(this)->Find(key); }

    // Adds `key` with `value`; false (and no change) when `key` is null or already present.
    bool Insert(K key, V value) {
        if (key == nullptr) return false;
        if (m_Slots.empty()) Rehash(MIN_SLOTS);
        std::size_t i = Probe(key);
        if (m_Slots[i].key == key) return false;
        if ((m_Size + 1) * 4 > static_cast<int>(m_Slots.size()) * 3) {
            Rehash(m_Slots.size() * 2);
            i = Probe(key);
        }
        m_Slots[i] = Slot{key, std::move(value)};
        ++m_Size;
        return true;
    }

    // Removes `key`; false when it was absent.
    bool Erase(K key) {
        if (key == nullptr || m_Size == 0) return false;
        std::size_t hole = Probe(key);
        if (m_Slots[hole].key != key) return false;
        // Pull later entries of the probe run back into the hole, so that no search has to step
        // over a freed slot.
        for (std::size_t j = (hole + 1) & m_Mask; m_Slots[j].key != nullptr; j = (j + 1) & m_Mask) {
            const std::size_t home = Home(m_Slots[j].key);
            if (((j - home) & m_Mask) >= ((j - hole) & m_Mask)) {
                m_Slots[hole] = std::move(m_Slots[j]);
                hole = j;
            }
        }
        m_Slots[hole] = Slot{};
        --m_Size;
        return true;
    }

    int Size() const { return m_Size; }

    // Removes every entry and keeps the capacity.
    void Clear() {
        for (Slot& s : m_Slots) s = Slot{};
        m_Size = 0;
    }

    // Grows so that `count` entries fit without a further allocation.
    void Reserve(int count) {
        std::size_t needed = MIN_SLOTS;
        while (static_cast<std::size_t>(count) * 4 > needed * 3) needed *= 2;
        if (needed > m_Slots.size()) Rehash(needed);
    }

    // Slots in the flat array (a power of two, or 0 before the first insert).
    std::size_t Capacity() const { return m_Slots.size(); }

private:
    struct Slot {
        K key = nullptr;
        V value{};
    };

    static constexpr std::size_t MIN_SLOTS = 16;

    // Fibonacci hashing: the top bits of the product spread pointers that differ only in their
    // low (alignment) bits.
    std::size_t Home(K key) const {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> m_Shift);
    }

    // The slot holding `key`, or else the empty slot that ends its probe run. Needs slots.
    std::size_t Probe(K key) const {
        std::size_t i = Home(key);
        while (m_Slots[i].key != key && m_Slots[i].key != nullptr) i = (i + 1) & m_Mask;
        return i;
    }

    void Rehash(std::size_t slots) {
        if (slots < MIN_SLOTS) slots = MIN_SLOTS;
        std::vector<Slot> old = std::exchange(m_Slots, std::vector<Slot>(slots));
        m_Mask = slots - 1;
        m_Shift = 64;
        for (std::size_t n = slots; n > 1; n >>= 1) --m_Shift;
        for (Slot& s : old) {
            if (s.key != nullptr) m_Slots[Probe(s.key)] = std::move(s);
        }
    }

    std::vector<Slot> m_Slots;
    std::size_t m_Mask = 0;
    int m_Shift = 64;
    int m_Size = 0;
};

}  // namespace keel::shell
