// Animator stand-in: clips from a layout, a state's loop ends reported on the frame they happen.
#include "platform/engine/animator.h"

#include <gtest/gtest.h>

#include "platform/engine/scene_layout.h"
#include "tests/platform/engine/engine_fixture.h"

using namespace keel::engine;

namespace {

class AnimatorTest : public keel::testing::EngineTest {
protected:
    AnimatorTest() : EngineTest(0.1) {}
};

}  // namespace

TEST_F(AnimatorTest, LoopEndsAreReportedOnTheFrameTheyHappen) {
    auto* anim = GameObject::Create("fx")->AddComponent<Animator>();
    anim->SetClips({{"open", 0.25f}, {"idle", 1.0f}});
    std::vector<int> ends;
    anim->AddStateEndListener([&](const std::string& s) {
        EXPECT_EQ(s, "open");
        ends.push_back(Time::frameCount());
    });
    ASSERT_TRUE(anim->Play("open"));
    const int start = Time::frameCount();
    eng().RunFrames(6);
    // 0.1 s frames: 0.3 s is reached on the third frame, 0.5 s on the fifth.
    EXPECT_EQ(ends, (std::vector<int>{start + 3, start + 5}));
    EXPECT_EQ(anim->completedLoops(), 2);

    EXPECT_FALSE(anim->Play("missing"));
    EXPECT_EQ(anim->currentState(), "open") << "an unknown state keeps the current one";
}

TEST_F(AnimatorTest, ClipsComeFromALayoutAndTheDefaultStatePlaysOnEnable) {
    auto* go = GameObject::Create("fx");
    auto* anim = go->AddComponent<Animator>();
    anim->clipNames = {"a", "b"};
    anim->clipLengths = {0.5f};
    anim->defaultState = "b";
    auto layout = DumpHierarchy(*go, Save);
    Engine::DestroyImmediate(go);

    std::string error;
    auto parsed = SceneLayout::FromJson(layout, &error);
    ASSERT_TRUE(parsed) << error;
    GameObject* copy = parsed->Build();
    auto* a = copy->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    auto clips = a->runtimeAnimatorController().animationClips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].name, "a");
    EXPECT_FLOAT_EQ(clips[0].length, 0.5f);
    EXPECT_FLOAT_EQ(clips[1].length, 0.0f) << "a missing length is 0";
    EXPECT_EQ(a->currentState(), "b");
}
