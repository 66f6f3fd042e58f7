// Singleton: lazy creation with the default constructor, and the create/destroy variant.
#include "shell/base/singleton.h"

#include <gtest/gtest.h>

using keel::shell::Singleton;

namespace {

// Counts constructions and destructions so each test sees when an instance is made or deleted.
struct Counted : Singleton<Counted> {
    Counted() { ++made; }
    ~Counted() { ++destroyed; }
    int value = 0;
    static inline int made = 0;
    static inline int destroyed = 0;
};

struct Other : Singleton<Other> {
    int value = 7;
};

}  // namespace

TEST(Singleton, FirstReadCreatesOneSharedInstance) {
    const int before = Counted::made;
    Counted& a = Counted::Instance();
    Counted& b = Counted::Instance();
    Counted& c = Counted::GetInstance();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(&a, &c);
    EXPECT_LE(Counted::made - before, 1);  // another test may already have made it
    a.value = 42;
    EXPECT_EQ(Counted::Instance().value, 42);
    EXPECT_EQ(Other::Instance().value, 7);  // each type has its own instance
}

TEST(Singleton, CreateKeepsAndDestroyForgetsTheInstance) {
    Counted::DestroyInstance();
    const int made = Counted::made;
    const int destroyed = Counted::destroyed;

    Counted::CreateInstance();
    EXPECT_EQ(Counted::made, made + 1);
    Counted* first = &Counted::Instance();
    first->value = 5;
    Counted::CreateInstance();  // an instance exists: kept as it is
    EXPECT_EQ(Counted::made, made + 1);
    EXPECT_EQ(Counted::Instance().value, 5);

    Counted::DestroyInstance();
    EXPECT_EQ(Counted::destroyed, destroyed + 1);
    Counted::DestroyInstance();  // nothing left to destroy
    EXPECT_EQ(Counted::destroyed, destroyed + 1);

    EXPECT_EQ(Counted::GetInstance().value, 0);  // the next read builds a fresh one
    EXPECT_EQ(Counted::made, made + 2);
}
