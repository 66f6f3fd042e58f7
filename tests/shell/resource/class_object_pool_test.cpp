// ClassObjectPool: filled at construction, bounded recycling, unbounded pools, and the registry.
#include "shell/resource/class_object_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "shell/resource/class_pool_registry.h"
#include "shell/resource/object_manager.h"

using keel::shell::ClassObjectPool;
using keel::shell::ClassPoolRegistry;
using keel::shell::ObjectManager;

namespace {
struct Record {
    int value = 0;
};
}  // namespace

TEST(ClassObjectPool, SpawnWithoutCreatingStopsAtCapacity) {
    ClassObjectPool<Record> pool(3);
    EXPECT_EQ(pool.FreeCount(), 3);  // filled at once

    std::set<Record*> handedOut;
    std::unique_ptr<Record> kept[3];
    for (auto& r : kept) {
        r = pool.Spawn(false);
        ASSERT_NE(r, nullptr);
        handedOut.insert(r.get());
    }
    EXPECT_EQ(handedOut.size(), 3u);
    EXPECT_EQ(pool.Spawn(false), nullptr);
    EXPECT_EQ(pool.NoRecycleCount(), 3);  // a refused spawn does not count

    std::unique_ptr<Record> extra = pool.Spawn(true);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(handedOut.count(extra.get()), 0u);
    EXPECT_EQ(pool.NoRecycleCount(), 4);
}

TEST(ClassObjectPool, RecycleKeepsUpToCapacityLastInFirstOut) {
    ClassObjectPool<Record> pool(3);
    EXPECT_FALSE(pool.Recycle(std::make_unique<Record>()));  // already full
    EXPECT_EQ(pool.FreeCount(), 3);
    EXPECT_EQ(pool.NoRecycleCount(), -1);  // diagnostic only: counts every give-back

    EXPECT_FALSE(pool.Recycle(nullptr));
    EXPECT_EQ(pool.NoRecycleCount(), -1);

    std::unique_ptr<Record> r = pool.Spawn(false);
    Record* raw = r.get();
    r->value = 9;
    EXPECT_TRUE(pool.Recycle(std::move(r)));
    EXPECT_EQ(pool.FreeCount(), 3);
    std::unique_ptr<Record> again = pool.Spawn(false);
    EXPECT_EQ(again.get(), raw);
    EXPECT_EQ(again->value, 9);  // the pool never resets what it is given
}

TEST(ClassObjectPool, CapacityZeroOrLessIsUnbounded) {
    for (int capacity : {0, -1}) {
        SCOPED_TRACE(capacity);
        ClassObjectPool<Record> pool(capacity);
        EXPECT_EQ(pool.FreeCount(), 0);
        EXPECT_EQ(pool.Spawn(false), nullptr);
        for (int i = 0; i < 600; ++i) EXPECT_TRUE(pool.Recycle(std::make_unique<Record>()));
        EXPECT_EQ(pool.FreeCount(), 600);
    }
}

TEST(ClassPoolRegistry, SameTypeGetsTheSamePoolWithItsFirstCapacity) {
    struct Registered {};
    struct OtherRegistered {};
    ObjectManager& om = ObjectManager::Instance();
    ClassObjectPool<Registered>& first = om.GetOrCreatClassPool<Registered>(10);
    ClassObjectPool<Registered>& second = om.GetOrCreatClassPool<Registered>(20);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.MaxCount(), 10);
    EXPECT_EQ(second.FreeCount(), 10);

    EXPECT_EQ(&ClassPoolRegistry::Shared().GetOrCreatClassPool<Registered>(30), &first);
    EXPECT_EQ(om.GetOrCreatClassPool<OtherRegistered>(5).MaxCount(), 5);
}
