// Handles over the slot map: a slot freed by one object and taken by the next never lets an old
// handle reach the new object, and ids are not reused.
#include "platform/engine/object.h"

#include <gtest/gtest.h>

#include <memory>

using namespace keel::engine;

TEST(Handles, ASlotReusedByANewObjectLeavesOldHandlesEmpty) {
    auto first = std::make_unique<Object>("first");
    const uint32_t slot = first->SlotIndex();
    const int32_t firstId = first->GetInstanceID();
    Handle<Object> old = first.get();
    first.reset();
    EXPECT_FALSE(old);

    // The freed slot is taken again, under a new generation and a new id.
    auto second = std::make_unique<Object>("second");
    ASSERT_EQ(second->SlotIndex(), slot);
    EXPECT_NE(second->GetInstanceID(), firstId);
    Handle<Object> current = second.get();
    EXPECT_FALSE(old);
    EXPECT_EQ(old.Get(), nullptr);
    EXPECT_FALSE(old == current);
    EXPECT_EQ(current.Get(), second.get());
    EXPECT_EQ(Object::FindObjectFromInstanceID(firstId), nullptr);

    // Many turns over the same slot: only the newest handle resolves.
    for (int i = 0; i < 100; ++i) {
        second.reset();
        EXPECT_FALSE(current);
        second = std::make_unique<Object>("again");
        ASSERT_EQ(second->SlotIndex(), slot);
        EXPECT_FALSE(current);
        EXPECT_FALSE(old);
        current = second.get();
        EXPECT_TRUE(current);
    }
}
