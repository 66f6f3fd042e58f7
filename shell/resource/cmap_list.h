#pragma once
// CMapList<T>: elements in least-recently-used order with constant-time lookup; the resource
// cache keeps its unreferenced entries in one.
//
// The head is the most recently inserted or refreshed element, the tail (Back) the oldest. Each
// element is held at most once; elements are references (T is a pointer type) compared by
// identity. Every operation is O(1) and, once the map has grown to the working size, allocates
// nothing: cells come from the shared cell pool and the lookup is a flat PointerMap.
//
//   CMapList<Item*> lru;
//   lru.InsertToHead(&a); lru.InsertToHead(&b); lru.Reflesh(&a);
//   Item* oldest = lru.Back();  // &b
//
// Main thread only. The list never owns its elements; destroying it gives its cells back.

#include <type_traits>

#include "shell/resource/double_linked_list.h"
#include "shell/resource/pointer_map.h"

namespace keel::shell {

template <class T>
class CMapList {
    static_assert(std::is_pointer_v<T>, "CMapList holds references: T is a pointer type");

public:
    using Node = DoubleLinkedListNode<T>;

    CMapList() = default;
    ~CMapList() { Clear(); }

    CMapList(const CMapList&) = delete;
    CMapList& operator=(const CMapList&) = delete;

    // Makes `t` the most recent element, adding it when absent. Null is ignored.
    void InsertToHead(T t) {
        if (t == nullptr) return;
        if (Node** cell = m_FindMap.Find(t)) {
            m_DLink.MoveToHead(*cell);
            return;
        }
        m_FindMap.Insert(t, m_DLink.AddToHeader(t));
    }

    // Makes a present element the most recent one; false when `t` is absent.
    bool Reflesh(T t) {
        Node** cell = m_FindMap.Find(t);
        if (cell == nullptr) return false;
        m_DLink.MoveToHead(*cell);
        return true;
    }

    bool Find(T t) const { return m_FindMap.Find(t) != nullptr; }

    // Forgets `t` if present.
    void Remove(T t) {
        Node** cell = m_FindMap.Find(t);
        if (cell == nullptr) return;
        m_DLink.RemoveNode(*cell);
        m_FindMap.Erase(t);
    }

    // The least recent element, or null.
    T Back() const { return m_DLink.Tail != nullptr ? m_DLink.Tail->t : nullptr; }

    // Forgets the least recent element, if any.
    void Pop() {
        if (m_DLink.Tail != nullptr) Remove(m_DLink.Tail->t);
    }

    int Size() const { return m_FindMap.Size(); }

    // Forgets every element, oldest first.
    void Clear() {
        while (m_DLink.Tail != nullptr) Pop();
    }

private:
    DoubleLinedList<T> m_DLink;
    PointerMap<T, Node*> m_FindMap;
};

}  // namespace keel::shell
