// Once warmed up, the least-recently-used list and the object pool run without heap allocations.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shell/resource/class_object_pool.h"
#include "shell/resource/cmap_list.h"
#include "tests/support/counting_new.h"

using keel::shell::ClassObjectPool;
using keel::shell::CMapList;
using keel::testsupport::AllocationCount;

namespace {
struct Entry {
    int id = 0;
};
}  // namespace

TEST(SteadyStateAllocations, CMapListInsertRefleshRemoveCycle) {
    std::vector<Entry> entries(200);
    CMapList<Entry*> lru;
    auto cycle = [&](int round) {
        // A window of 100 live entries slides over 200: each round inserts the next one,
        // refreshes one in the middle and removes the first.
        lru.InsertToHead(&entries[(round + 100) % entries.size()]);
        lru.Reflesh(&entries[(round + 50) % entries.size()]);
        lru.Remove(&entries[round % entries.size()]);
    };
    for (int i = 0; i < 100; ++i) lru.InsertToHead(&entries[i]);
    for (int round = 0; round < 1000; ++round) cycle(round);  // warm-up: the map reaches its size

    const long before = AllocationCount();
    for (int round = 1000; round < 21000; ++round) cycle(round);
    const long allocations = AllocationCount() - before;

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(lru.Size(), 100);
}

TEST(SteadyStateAllocations, PoolSpawnRecycleCycle) {
    ClassObjectPool<Entry> pool(8);
    std::unique_ptr<Entry> held[8];
    const long before = AllocationCount();
    for (int round = 0; round < 10000; ++round) {
        for (auto& h : held) h = pool.Spawn(true);
        for (auto& h : held) pool.Recycle(std::move(h));
    }
    const long allocations = AllocationCount() - before;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(pool.FreeCount(), 8);
}

// The counter itself must see allocations, or the zeros above prove nothing.
TEST(SteadyStateAllocations, CounterSeesAllocations) {
    const long before = AllocationCount();
    auto p = std::make_unique<Entry>();
    EXPECT_EQ(AllocationCount() - before, 1);
}
