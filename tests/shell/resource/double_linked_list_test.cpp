// DoubleLinedList: link order and consistency, moves, removal back into the shared cell pool.
#include "shell/resource/double_linked_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "shell/resource/object_manager.h"

using keel::shell::ClassObjectPool;
using keel::shell::DoubleLinedList;
using keel::shell::DoubleLinkedListNode;
using keel::shell::ObjectManager;

namespace {

struct Item {
    char name;
};

using List = DoubleLinedList<Item*>;
using Node = DoubleLinkedListNode<Item*>;

ClassObjectPool<Node>& CellPool() {
    return ObjectManager::Instance().GetOrCreatClassPool<Node>(List::CELL_POOL_CAPACITY);
}

// The names head to tail; fails the test when the backward links or Count disagree.
std::string Order(const List& list) {
    std::string forward, backward;
    for (Node* n = list.Head; n != nullptr; n = n->next) forward += n->t->name;
    for (Node* n = list.Tail; n != nullptr; n = n->prev)
        backward.insert(backward.begin(), n->t->name);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(static_cast<int>(forward.size()), list.Count());
    if (list.Head != nullptr) {
        EXPECT_EQ(list.Head->prev, nullptr);
    }
    if (list.Tail != nullptr) {
        EXPECT_EQ(list.Tail->next, nullptr);
    }
    return forward;
}

}  // namespace

TEST(DoubleLinedList, AddsAtBothEnds) {
    Item a{'a'}, b{'b'}, c{'c'}, d{'d'};
    List list;
    EXPECT_EQ(list.Head, nullptr);
    EXPECT_EQ(list.Tail, nullptr);
    list.AddToTail(&c);  // into an empty list: head and tail at once
    EXPECT_EQ(list.Head, list.Tail);
    list.AddToHeader(&b);
    list.AddToHeader(&a);
    Node* last = list.AddToTail(&d);
    EXPECT_EQ(last, list.Tail);
    EXPECT_EQ(Order(list), "abcd");
}

TEST(DoubleLinedList, AddsGivenCellsAndIgnoresNone) {
    Item a{'a'}, b{'b'};
    List list;
    EXPECT_EQ(list.AddToHeader(std::unique_ptr<Node>()), nullptr);
    EXPECT_EQ(list.AddToTail(std::unique_ptr<Node>()), nullptr);
    EXPECT_EQ(list.Count(), 0);

    auto cell = std::make_unique<Node>();
    cell->t = &a;
    Node* raw = cell.get();
    EXPECT_EQ(list.AddToHeader(std::move(cell)), raw);
    auto tail = std::make_unique<Node>();
    tail->t = &b;
    list.AddToTail(std::move(tail));
    EXPECT_EQ(Order(list), "ab");
}

TEST(DoubleLinedList, MoveToHead) {
    Item a{'a'}, b{'b'}, c{'c'};
    List two;
    two.AddToTail(&a);
    two.AddToTail(&b);
    two.MoveToHead(two.Tail);
    EXPECT_EQ(Order(two), "ba");
    EXPECT_EQ(two.Count(), 2);

    List three;
    Node* na = three.AddToTail(&a);
    Node* nb = three.AddToTail(&b);
    three.AddToTail(&c);
    three.MoveToHead(nb);
    EXPECT_EQ(Order(three), "bac");
    three.MoveToHead(nb);       // already the head
    three.MoveToHead(nullptr);  // nothing
    Node loose;                 // no links: not in the list
    loose.t = &c;
    three.MoveToHead(&loose);
    EXPECT_EQ(Order(three), "bac");
    three.MoveToHead(three.Tail);
    EXPECT_EQ(Order(three), "cba");
    three.MoveToHead(na);
    EXPECT_EQ(Order(three), "acb");
}

TEST(DoubleLinedList, RemoveNodeAnywhere) {
    struct Case {
        int index;
        const char* left;
    };
    for (Case k : {Case{0, "bc"}, Case{1, "ac"}, Case{2, "ab"}}) {
        SCOPED_TRACE(k.index);
        Item a{'a'}, b{'b'}, c{'c'};
        List list;
        Node* cells[] = {list.AddToTail(&a), list.AddToTail(&b), list.AddToTail(&c)};
        list.RemoveNode(cells[k.index]);
        EXPECT_EQ(Order(list), k.left);
    }
    List list;
    list.RemoveNode(nullptr);
    EXPECT_EQ(list.Count(), 0);
}

TEST(DoubleLinedList, RemovingTheOnlyCellClearsItBackIntoThePool) {
    Item a{'a'};
    List list;
    Node* cell = list.AddToHeader(&a);
    const int free = CellPool().FreeCount();
    list.RemoveNode(cell);
    EXPECT_EQ(list.Head, nullptr);
    EXPECT_EQ(list.Tail, nullptr);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(CellPool().FreeCount(), free + 1);

    std::unique_ptr<Node> back = CellPool().Spawn(false);  // the last cell given back
    EXPECT_EQ(back.get(), cell);
    EXPECT_EQ(back->t, nullptr);
    EXPECT_EQ(back->prev, nullptr);
    EXPECT_EQ(back->next, nullptr);
    CellPool().Recycle(std::move(back));
}

TEST(DoubleLinedList, ListsShareOneCellPoolAndGiveCellsBackWhenDestroyed) {
    Item a{'a'}, b{'b'};
    const int free = CellPool().FreeCount();
    {
        List one, two;
        one.AddToHeader(&a);
        two.AddToHeader(&b);
        two.AddToHeader(&a);
        EXPECT_EQ(CellPool().FreeCount(), free - 3);
    }
    EXPECT_EQ(CellPool().FreeCount(), free);
}
