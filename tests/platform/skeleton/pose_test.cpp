// Posing: world transforms of a three-bone chain against hand-computed values, in the setup
// pose and at given animation times with linear and stepped keys.
#include <cmath>

#include "platform/skeleton/animation_state.h"
#include "tests/platform/skeleton/skeleton_fixture.h"

namespace keel::testing {
namespace {

using skeleton::AnimationState;
using skeleton::Skeleton;
using skeleton::Vec2;

void ExpectNear(Vec2 got, Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
}

TEST(SkeletonPose, SetupPoseOfTheChain) {
    Skeleton s(ChainData());
    const int upper = s.data().FindBone("upper"), lower = s.data().FindBone("lower");
    // root moves 10; upper sits 5 further, its x axis now points up with length 2.
    ExpectNear(s.world(upper).Apply({0, 0}), {15, 0});
    ExpectNear(s.world(upper).Apply({1, 0}), {15, 2});
    // lower sits 3 along upper's x (6 up); its x axis is turned back, then stretched by upper
    // (upper's y axis has length 1 and points to -x).
    ExpectNear(s.world(lower).Apply({0, 0}), {15, 6});
    ExpectNear(s.world(lower).Apply({1, 0}), {16, 6});
}

TEST(SkeletonPose, LinearKeysBetweenTimes) {
    auto data = ChainData();
    Skeleton s(data);
    AnimationState state(data);
    state.SetAnimation(0, "swing", false);
    state.Update(0.5f);
    state.Apply(s);
    s.UpdateWorldTransform();
    // Halfway: upper turned 90 + 45 = 135, root stretched 2 on x.
    const float r = std::sqrt(2.0f);
    const int upper = s.data().FindBone("upper"), lower = s.data().FindBone("lower");
    ExpectNear(s.world(upper).Apply({0, 0}), {20, 0});                   // 10 + 2 * 5
    // upper's x axis: (2 cos 135, 2 sin 135) = (-r, r), then root's stretch (2, 1) on it.
    ExpectNear(s.world(upper).Apply({1, 0}), {20 - 2 * r, r});
    // lower's origin: 3 along upper's x axis.
    ExpectNear(s.world(lower).Apply({0, 0}), {20 - 6 * r, 3 * r});
    // Past the end the last key holds.
    state.Update(5);
    state.Apply(s);
    s.UpdateWorldTransform();
    EXPECT_FLOAT_EQ(s.bones()[upper].rotation, 180);
    EXPECT_FLOAT_EQ(s.bones()[0].scaleX, 3);
}

TEST(SkeletonPose, SteppedKeysHoldUntilTheNext) {
    auto data = ChainData();
    Skeleton s(data);
    AnimationState state(data);
    state.SetAnimation(0, "step", true);
    const int lower = s.data().FindBone("lower");
    struct Case {
        float delta, rotation;
    };
    // Time 0.25, 0.49, 0.5, 0.75, then 1.25 (the second loop, back to the first key).
    for (Case c : {Case{0.25f, -90}, Case{0.24f, -90}, Case{0.01f, -60}, Case{0.25f, -60},
                   Case{0.5f, -90}}) {
        state.Update(c.delta);
        state.Apply(s);
        EXPECT_NEAR(s.bones()[lower].rotation, c.rotation, 1e-4f);
    }
    s.UpdateWorldTransform();
    // At -90 again: the setup pose of the chain.
    ExpectNear(s.world(lower).Apply({1, 0}), {16, 6});
}

TEST(SkeletonPose, HigherTracksReplaceLowerOnes) {
    auto data = ChainData();
    Skeleton s(data);
    AnimationState state(data);
    state.SetAnimation(0, "swing", false);
    state.SetAnimation(1, "step", false);
    state.Update(0.5f);
    state.Apply(s);
    EXPECT_FLOAT_EQ(s.bones()[1].rotation, 135);  // only track 0 moves upper
    EXPECT_FLOAT_EQ(s.bones()[2].rotation, -60);  // track 1 moves lower
    state.ClearTrack(1);
    state.Apply(s);
    EXPECT_FLOAT_EQ(s.bones()[2].rotation, -90);  // back to the setup pose
}

}  // namespace
}  // namespace keel::testing
