/*
 * Checks tweens that move a position by offsets or hops: shake, punch and jump. Tweens made
 * through Tweens are driven by engine frames of a quarter second, while those made through
 * VibrationTweener are placed with Goto so that their offsets can be read. The position is read
 * and written through closures, and the fixture's setter also records the way taken. Shake and
 * punch have to end exactly where they began, and a jump exactly on its target.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/tween/vibration_tweener.h"
#include "tests/platform/tween/tween_fixture.h"

namespace keel::tween {
namespace {

using engine::Vec3;
using testing::TweenTest;

class Motion : public TweenTest {
protected:
    // The getter and setter capture the fixture's pointer, so their tweens must not run after the
    // test object is gone.
    Getter<Vec3> Get() {
        return [this] { return pos; };
    }
    Setter<Vec3> Set() {
        return [this](Vec3 v) {
            pos = v;
            path.push_back(v);
        };
    }
    // Runs frames until no tween is left (at most `limit`).
    void RunOut(int limit = 200) {
        // The limit keeps a tween that never finishes from hanging the test; 200 frames are 50 s
        // of tween time.
        for (int i = 0; i < limit && Tweens::ActiveCount() > 0; ++i) eng().Tick();
    }
    Vec3 pos{10, 20, 30};
    // Each value written through Set(), in order, for checks on the way and not just at the end.
    std::vector<Vec3> path;
};

TEST_F(Motion, ShakeStaysInBoundsAndEndsOnTheStart) {
    const Vec3 start = pos;
    Tweens::Shake(Get(), Set(), 2.0f, {5, 3, 1}, 10, 90, false, true);
    RunOut();
    EXPECT_EQ(pos, start);
    ASSERT_GT(path.size(), 4u);
    // Staying in bounds would also hold for a shake that does nothing, so at least one visible
    // move is required.
    bool moved = false;
    for (const Vec3& p : path) {
        const Vec3 d = p - start;
        EXPECT_LE(std::fabs(d.x), 5 + 1e-4f);
        EXPECT_LE(std::fabs(d.y), 3 + 1e-4f);
        EXPECT_LE(std::fabs(d.z), 1 + 1e-4f);
        moved = moved || d.Length() > 0.1f;
    }
    EXPECT_TRUE(moved);
}

TEST_F(Motion, ShakeOffsetsFadeAndKeepToThePlaneWithoutZ) {
    auto shake = VibrationTweener::Shake(Get(), Set(), 1.0f, {100, 100, 0}, 10, 90, true, true);
    shake->Goto(0, false);  // begins: the offsets are worked out
    const auto& offsets = shake->offsets();
    ASSERT_EQ(offsets.size(), 10u);  // 10 a second for 1 s
    // Strength limits the length of the offset, not x and y apart: 100 on both axes gives 100, not
    // the diagonal 141.
    EXPECT_NEAR(offsets.front().Length(), 100, 1e-3f);  // full strength first
    EXPECT_EQ(offsets.back(), Vec3{});
    for (size_t i = 1; i < offsets.size(); ++i) {
        EXPECT_EQ(offsets[i].z, 0);
        EXPECT_LE(offsets[i].Length(), offsets[i - 1].Length() + 1e-3f);  // fading out
    }
    // Snapping: whole numbers on the way.
    shake->Goto(0.33f, false);
    EXPECT_EQ(pos.x, std::round(pos.x));
    EXPECT_EQ(pos.y, std::round(pos.y));
}

TEST_F(Motion, ShakeRandomnessRepeatsBySeed) {
    auto a = VibrationTweener::Shake(Get(), Set(), 1.0f, {1, 1, 1}, 10, 90, false, false);
    auto b = VibrationTweener::Shake(Get(), Set(), 1.0f, {1, 1, 1}, 10, 90, false, false);
    auto c = VibrationTweener::Shake(Get(), Set(), 1.0f, {1, 1, 1}, 10, 90, false, false);
    EXPECT_NE(a->seed(), b->seed());
    // The seed has to be set before Goto, because the offsets are drawn when the tween begins.
    c->SetSeed(a->seed());
    for (auto& t : {a, b, c}) t->Goto(0, false);
    EXPECT_EQ(a->offsets(), c->offsets());
    EXPECT_NE(a->offsets(), b->offsets());
    // No randomness: every move straight back the way the last came.
    auto d = VibrationTweener::Shake(Get(), Set(), 1.0f, {1, 1, 1}, 10, 0, false, false);
    d->Goto(0, false);
    // With fading off both moves have the same length, so exact opposites add up to zero.
    const Vec3 sum = d->offsets()[0] + d->offsets()[1];
    EXPECT_NEAR(sum.Length(), 0, 1e-4f);
}

// Neither run sets a seed, so equal paths need a new engine to hand out the same seeds again,
// though two shakes within one engine get different ones.
TEST_F(Motion, TwoRunsOnTheManualClockAreEqual) {
    auto run = [](engine::Engine& e) {
        Vec3 p{};
        std::vector<Vec3> seen;
        Tweens::Shake([&] { return p; }, [&](Vec3 v) { p = v; seen.push_back(v); }, 1.0f, {2, 2, 2});
        Tweens::Punch([&] { return p; }, [&](Vec3 v) { p = v; seen.push_back(v); }, {1, 0, 0}, 1.0f);
        // The tweens hold references to p and seen, so they must finish before the lambda returns:
        // six frames are 1.5 s, the tweens last 1 s.
        e.RunFrames(6);
        return seen;
    };
    const std::vector<Vec3> first = run(eng());
    ResetEngine();
    engine::Engine second(std::make_unique<engine::ManualClock>(DT));
    EXPECT_EQ(run(second), first);
    // Two empty paths would be equal as well.
    EXPECT_FALSE(first.empty());
}

TEST_F(Motion, PunchSwingsBackWithElasticityAndEndsOnTheStart) {
    const Vec3 start = pos;
    // One swing, no elasticity: out to the punch at half time, back at the end.
    Tweens::Punch(Get(), Set(), {0, 8, 0}, 0.5f, 1, 0);
    eng().Tick();
    // Half of 0.5 s is one frame, so y is at its furthest, 20 + 8 = 28.
    EXPECT_EQ(pos, (Vec3{10, 28, 30}));
    RunOut();
    EXPECT_EQ(pos, start);

    path.clear();
    auto p = VibrationTweener::Punch(Get(), Set(), {4, 0, 0}, 1.0f, 10, 0.5f);
    p->Goto(0, false);
    const auto& o = p->offsets();
    ASSERT_EQ(o.size(), 11u);
    EXPECT_EQ(o[0], (Vec3{4, 0, 0}));
    // In numbers: 4 * 0.5 * 0.9 = 1.8 to the other side.
    EXPECT_FLOAT_EQ(o[1].x, -0.5f * 4 * 0.9f);  // back half as far, shrinking
    EXPECT_GT(o[2].x, 0);
    for (const Vec3& v : o) EXPECT_LE(std::fabs(v.x), 4);
}

TEST_F(Motion, JumpHopsAndLandsOnTheEnd) {
    pos = {0, 0, 0};
    auto j = Tweens::Jump(Get(), Set(), {4, 0, 0}, 3, 2, 1.0f);
    // Linear makes x a plain share of the time: a quarter of 4 is 1 after one frame.
    j->SetEase(Ease::Linear);
    eng().Tick();  // a quarter: the top of the first hop
    EXPECT_FLOAT_EQ(pos.x, 1);
    EXPECT_FLOAT_EQ(pos.y, 3);
    eng().Tick();  // half: between the hops, on the ground
    EXPECT_FLOAT_EQ(pos.y, 0);
    RunOut();
    EXPECT_EQ(pos, (Vec3{4, 0, 0}));
    for (const Vec3& v : path) {
        EXPECT_GE(v.y, 0);
        EXPECT_LE(v.y, 3);
    }
}

// The shake is built while pos is still (10, 20, 30). It must read its start when its turn comes,
// at 0.5 s, or it would end there and not on the landing point (1, 2, 3).
TEST_F(Motion, ShakeInASequenceStartsWhereTheJumpLanded) {
    SequenceRef s = Tweens::Sequence();
    s->Append(Tweens::Jump(Get(), Set(), {1, 2, 3}, 1, 1, 0.5f))
        .Append(Tweens::Shake(Get(), Set(), 0.5f, {1, 1, 1}));
    RunOut();
    EXPECT_EQ(pos, (Vec3{1, 2, 3}));
}

}  // namespace
}  // namespace keel::tween
