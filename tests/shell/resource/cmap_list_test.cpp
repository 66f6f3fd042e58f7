// CMapList: least-recently-used order, single holding, empty cases, and cells back to the pool.
#include "shell/resource/cmap_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <vector>

#include "shell/resource/object_manager.h"

using keel::shell::CMapList;
using keel::shell::DoubleLinedList;
using keel::shell::DoubleLinkedListNode;
using keel::shell::ObjectManager;

namespace {

struct Item {
    int id = 0;
};

int FreeCells() {
    return ObjectManager::Instance()
        .GetOrCreatClassPool<DoubleLinkedListNode<Item*>>(
            DoubleLinedList<Item*>::CELL_POOL_CAPACITY)
        .FreeCount();
}

}  // namespace

TEST(CMapList, Examples) {
    Item a, b;
    CMapList<Item*> lru;
    lru.InsertToHead(&a);
    lru.InsertToHead(&b);
    EXPECT_TRUE(lru.Reflesh(&a));
    EXPECT_EQ(lru.Back(), &b);
    EXPECT_TRUE(lru.Find(&a));
    lru.Remove(&b);
    EXPECT_FALSE(lru.Find(&b));
    EXPECT_EQ(lru.Back(), &a);
}

TEST(CMapList, InsertingAgainMovesToHeadWithoutDuplicating) {
    Item a, b;
    CMapList<Item*> lru;
    lru.InsertToHead(&a);
    lru.InsertToHead(&b);
    lru.InsertToHead(&a);
    EXPECT_EQ(lru.Size(), 2);
    EXPECT_EQ(lru.Back(), &b);
    lru.Pop();
    EXPECT_EQ(lru.Back(), &a);
    lru.Pop();
    EXPECT_EQ(lru.Size(), 0);
    EXPECT_EQ(lru.Back(), nullptr);  // a was held once
}

TEST(CMapList, AbsentAndEmptyChangeNothing) {
    Item a, b, absent;
    CMapList<Item*> lru;
    EXPECT_EQ(lru.Back(), nullptr);
    lru.Pop();
    EXPECT_EQ(lru.Size(), 0);

    lru.InsertToHead(&a);
    lru.InsertToHead(&b);
    EXPECT_FALSE(lru.Reflesh(&absent));
    EXPECT_FALSE(lru.Find(&absent));
    lru.Remove(&absent);
    lru.InsertToHead(nullptr);
    EXPECT_FALSE(lru.Reflesh(nullptr));
    EXPECT_EQ(lru.Size(), 2);
    EXPECT_EQ(lru.Back(), &a);
}

TEST(CMapList, ClearAndDestructionGiveCellsBack) {
    Item items[4];
    const int free = FreeCells();
    {
        CMapList<Item*> lru;
        for (Item& i : items) lru.InsertToHead(&i);
        EXPECT_EQ(FreeCells(), free - 4);
        lru.Clear();
        EXPECT_EQ(lru.Size(), 0);
        EXPECT_EQ(lru.Back(), nullptr);
        EXPECT_EQ(FreeCells(), free);
        for (Item& i : items) lru.InsertToHead(&i);
    }
    EXPECT_EQ(FreeCells(), free);
}

// More elements than the cell pool holds, under random operations, against a plain list model.
TEST(CMapList, MatchesAListModelUnderRandomOperations) {
    std::vector<Item> items(800);
    CMapList<Item*> lru;
    std::list<Item*> model;  // front = most recent
    std::mt19937 rng(7);
    for (int step = 0; step < 50000; ++step) {
        Item* x = &items[rng() % items.size()];
        auto at = std::find(model.begin(), model.end(), x);
        switch (rng() % 5) {
            case 0:
            case 1:
                lru.InsertToHead(x);
                if (at != model.end()) model.erase(at);
                model.push_front(x);
                break;
            case 2:
                ASSERT_EQ(lru.Reflesh(x), at != model.end());
                if (at != model.end()) model.splice(model.begin(), model, at);
                break;
            case 3:
                lru.Remove(x);
                if (at != model.end()) model.erase(at);
                break;
            default:
                ASSERT_EQ(lru.Back(), model.empty() ? nullptr : model.back());
                lru.Pop();
                if (!model.empty()) model.pop_back();
        }
        ASSERT_EQ(lru.Size(), static_cast<int>(model.size()));
        ASSERT_EQ(lru.Find(x), std::find(model.begin(), model.end(), x) != model.end());
    }
    while (!model.empty()) {
        ASSERT_EQ(lru.Back(), model.back());
        lru.Pop();
        model.pop_back();
    }
    EXPECT_EQ(lru.Size(), 0);
}
