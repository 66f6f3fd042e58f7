// PointerMap: agrees with std::unordered_map under churn, and stops growing at a steady size.
#include "shell/resource/pointer_map.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

using keel::shell::PointerMap;

TEST(PointerMap, InsertFindErase) {
    int a = 0, b = 0;
    PointerMap<int*, int> m;
    EXPECT_EQ(m.Find(&a), nullptr);
    EXPECT_FALSE(m.Erase(&a));
    EXPECT_TRUE(m.Insert(&a, 1));
    EXPECT_FALSE(m.Insert(&a, 2));  // present: value kept
    EXPECT_EQ(*m.Find(&a), 1);
    EXPECT_EQ(m.Find(&b), nullptr);
    EXPECT_FALSE(m.Insert(nullptr, 3));
    EXPECT_EQ(m.Find(nullptr), nullptr);
    EXPECT_EQ(m.Size(), 1);
    EXPECT_TRUE(m.Erase(&a));
    EXPECT_FALSE(m.Erase(&a));
    EXPECT_EQ(m.Size(), 0);
}

// Keys are neighbouring array elements, so probe runs form, wrap and get shifted back on erase.
TEST(PointerMap, MatchesStdMapUnderRandomChurn) {
    std::vector<char> keys(300);
    PointerMap<char*, int> m;
    std::unordered_map<char*, int> model;
    std::mt19937 rng(12345);
    for (int step = 0; step < 200000; ++step) {
        char* k = &keys[rng() % keys.size()];
        switch (rng() % 3) {
            case 0:
                EXPECT_EQ(m.Insert(k, step), model.emplace(k, step).second);
                break;
            case 1:
                EXPECT_EQ(m.Erase(k), model.erase(k) == 1);
                break;
            default: {
                int* v = m.Find(k);
                auto it = model.find(k);
                ASSERT_EQ(v != nullptr, it != model.end());
                if (v != nullptr) {
                    EXPECT_EQ(*v, it->second);
                }
            }
        }
        ASSERT_EQ(m.Size(), static_cast<int>(model.size()));
    }
    for (char& c : keys) {
        auto it = model.find(&c);
        int* v = m.Find(&c);
        ASSERT_EQ(v != nullptr, it != model.end());
        if (v != nullptr) {
            EXPECT_EQ(*v, it->second);
        }
    }
}

TEST(PointerMap, SteadySizeChurnNeverGrows) {
    std::vector<long> keys(1000);
    PointerMap<long*, int> m;
    for (int i = 0; i < 100; ++i) m.Insert(&keys[i], i);
    const std::size_t capacity = m.Capacity();
    // A sliding window of 100 live keys walks over all 1000, again and again.
    for (int i = 100; i < 50000; ++i) {
        ASSERT_TRUE(m.Erase(&keys[(i - 100) % 1000]));
        ASSERT_TRUE(m.Insert(&keys[i % 1000], i));
    }
    EXPECT_EQ(m.Capacity(), capacity);
    EXPECT_EQ(m.Size(), 100);

    m.Clear();
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Capacity(), capacity);
    EXPECT_EQ(m.Find(&keys[0]), nullptr);

    m.Reserve(1000);
    const std::size_t reserved = m.Capacity();
    for (long& k : keys) m.Insert(&k, 0);
    EXPECT_EQ(m.Capacity(), reserved);
}
