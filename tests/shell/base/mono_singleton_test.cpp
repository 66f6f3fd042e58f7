// MonoSingleton: the first awake component registers, a second one is refused, and the
// registration ends with the registered component's destruction.
#include "shell/base/mono_singleton.h"

#include <gtest/gtest.h>

#include "tests/platform/engine/engine_fixture.h"

using namespace keel;
using keel::shell::MonoSingleton;

namespace {

struct Director : MonoSingleton<Director> {
    static constexpr const char* TYPE_NAME = "Director";
};

class MonoSingletonTest : public keel::testing::EngineTest {};

}  // namespace

TEST_F(MonoSingletonTest, RegistrationEndsWithTheComponent) {
    EXPECT_EQ(Director::Instance(), nullptr);
    Director* first = engine::GameObject::Create("A")->AddComponent<Director>();
    Director* second = engine::GameObject::Create("B")->AddComponent<Director>();
    EXPECT_EQ(Director::Instance(), first);
    EXPECT_TRUE(Logged("Get a second instance of this classDirector"));

    // The refused one going changes nothing; the registered one going empties the registration.
    engine::Engine::DestroyImmediate(second->gameObject());
    EXPECT_EQ(Director::Instance(), first);
    engine::Engine::DestroyImmediate(first->gameObject());
    EXPECT_EQ(Director::Instance(), nullptr);
    Director* third = engine::GameObject::Create("C")->AddComponent<Director>();
    EXPECT_EQ(Director::Instance(), third);
}
