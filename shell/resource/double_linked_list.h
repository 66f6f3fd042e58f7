#pragma once
// DoubleLinedList<T>: a doubly linked list whose cells come from the shared cell pool of their
// element type, so that linking and unlinking do not allocate in steady state.
//
// Every list of the same element type shares one pool of DoubleLinkedListNode<T> (capacity 500)
// from the class-pool registry. Elements are references (T is a pointer type such as Item*); the
// list never owns them.
//
//   DoubleLinedList<Item*> list;
//   DoubleLinkedListNode<Item*>* cell = list.AddToHeader(&item);
//   list.MoveToHead(list.Tail); list.RemoveNode(cell);
//
// Main thread only. Cells belong to the pool while free and to the list while linked; a cell
// pointer is valid until RemoveNode gives it back. Destroying the list gives back its cells.

#include <memory>

#include "shell/resource/class_object_pool.h"
#include "shell/resource/class_pool_registry.h"

namespace keel::shell {

template <class T>
struct DoubleLinkedListNode {
    DoubleLinkedListNode* prev = nullptr;  // towards the head; null at the head
    DoubleLinkedListNode* next = nullptr;  // towards the tail; null at the tail
    T t{};                                 // the element held, not owned
};

template <class T>
class DoubleLinedList {
public:
    using Node = DoubleLinkedListNode<T>;

    static constexpr int CELL_POOL_CAPACITY = 500;

    DoubleLinedList()
        : m_DoubleLinkNodePool(
              ClassPoolRegistry::Shared().GetOrCreatClassPool<Node>(CELL_POOL_CAPACITY)) {}

    ~DoubleLinedList() {
        while (Tail != nullptr) RemoveNode(Tail);
    }

    DoubleLinedList(const DoubleLinedList&) = delete;
    DoubleLinedList& operator=(const DoubleLinedList&) = delete;

    int Count() const { return m_Count; }

    // Links a pooled cell holding `t` at the head and returns it.
    Node* AddToHeader(T t) { return AddToHeader(NewCell(std::move(t))); }

    // Links an unlinked cell at the head; the list takes ownership. Null returns null.
    Node* AddToHeader(std::unique_ptr<Node> cell) {
        if (cell == nullptr) return nullptr;
        Node* node = cell.release();
        node->prev = nullptr;
        if (Head != nullptr) {
            node->next = Head;
            Head->prev = node;
        } else {
            Tail = node;
        }
        Head = node;
        ++m_Count;
        return node;
    }

    // Links a pooled cell holding `t` at the tail and returns it.
    Node* AddToTail(T t) { return AddToTail(NewCell(std::move(t))); }

    // Links an unlinked cell at the tail; the list takes ownership. Null returns null.
    Node* AddToTail(std::unique_ptr<Node> cell) {
        if (cell == nullptr) return nullptr;
        Node* node = cell.release();
        node->next = nullptr;
        if (Tail != nullptr) {
            node->prev = Tail;
            Tail->next = node;
            Tail = node;
        } else {
            Head = Tail = node;
        }
        ++m_Count;
        return node;
    }

    // Unlinks a cell of this list, clears it and gives it back to the cell pool. Null does nothing.
    void RemoveNode(Node* node) {
        if (node == nullptr) return;
        Unlink(node);
        node->prev = nullptr;
        node->next = nullptr;
        node->t = T{};
        m_DoubleLinkNodePool.Recycle(std::unique_ptr<Node>(node));
        --m_Count;
    }

    // Moves a linked cell to the head. Null, the head itself, or a cell with no links (not in the
    // list) changes nothing.
    void MoveToHead(Node* node) {
        if (node == nullptr || node == Head) return;
        if (node->prev == nullptr && node->next == nullptr) return;
        Unlink(node);
        node->prev = nullptr;
        node->next = Head;
        Head->prev = node;
        Head = node;
    }

    Node* Head = nullptr;  // first cell, or null
    Node* Tail = nullptr;  // last cell, or null

private:
    std::unique_ptr<Node> NewCell(T t) {
        std::unique_ptr<Node> cell = m_DoubleLinkNodePool.Spawn(true);
        cell->prev = nullptr;
        cell->next = nullptr;
        cell->t = std::move(t);
        return cell;
    }

    // Takes `node` out of the chain and mends Head, Tail and the neighbours; leaves its own links.
    void Unlink(Node* node) {
        if (node == Head) Head = node->next;
        if (node == Tail) Tail = node->prev;
        if (node->prev != nullptr) node->prev->next = node->next;
        if (node->next != nullptr) node->next->prev = node->prev;
    }

    ClassObjectPool<Node>& m_DoubleLinkNodePool;
    int m_Count = 0;
};

}  // namespace keel::shell
