/*
 * Runs the shortcuts that tween a transform, canvas group or graphic directly and checks the
 * properties of real engine objects. Each test sets up tweens, steps the engine a quarter second
 * per frame and compares the outcome with values worked out by hand. Steps within a test share
 * objects, so a later tween starts from where an earlier one left them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/tween/target_tweens.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/image.h"
#include "platform/uikit/outline.h"
#include "tests/platform/tween/tween_fixture.h"

namespace keel::tween {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Quat;
using engine::RectTransform;
using engine::Vec2;
using engine::Vec3;
using testing::TweenTest;

class TargetTweens : public TweenTest {
protected:
    TargetTweens() {
        // None of the shortcut calls here sets an ease, so the default decides the curve: linear
        // makes half the time half the distance. The base destructor puts OutQuad back.
        Tweens::defaultEase = Ease::Linear;
        go = GameObject::Create("Panel", GameObject::TransformKind::Rect);
        rect = static_cast<RectTransform*>(go->transform());
    }
    GameObject* go;
    RectTransform* rect;
};

TEST_F(TargetTweens, AnchoredPositions) {
    rect->setAnchoredPosition3D({0, 0, 5});
    TweenAnchorPos(rect, {100, 40}, 1.0f);
    eng().RunFrames(2);
    EXPECT_EQ(rect->anchoredPosition3D(), (Vec3{50, 20, 5}));
    eng().RunFrames(2);
    EXPECT_EQ(rect->anchoredPosition(), (Vec2{100, 40}));

    TweenAnchorPosX(rect, 0, 0.5f);  // y stays
    TweenAnchorPosY(rect, 0, 1.0f);  // x stays: the two run together
    eng().RunFrames(2);
    // x had its full 0.5 s; y had half of its 1 s, so 40 has come down to 20. Neither tween writes
    // back the other's axis.
    EXPECT_EQ(rect->anchoredPosition(), (Vec2{0, 20}));
    eng().RunFrames(2);
    EXPECT_EQ(rect->anchoredPosition(), (Vec2{0, 0}));

    TweenAnchorPos3D(rect, {1, 2, 3}, 0.25f);
    // The delay equals the length of the 3D move, so the jump takes (1, 2, 3) as its start.
    TweenJumpAnchorPos(rect, {8, 0}, 10, 1, 1.0f)->SetDelay(0.25f);
    eng().Tick();
    EXPECT_EQ(rect->anchoredPosition3D(), (Vec3{1, 2, 3}));
    eng().RunFrames(2);  // half way: the top of the one hop
    // The hop is added to the straight path: half way from y 2 to 0 is 1, plus the height of 10.
    EXPECT_FLOAT_EQ(rect->anchoredPosition().y, 1 + 10);
    eng().RunFrames(2);
    EXPECT_EQ(rect->anchoredPosition3D(), (Vec3{8, 0, 3}));  // z kept

    TweenShakeAnchorPos(rect, 0.5f);  // strength 100, vibrato 10, randomness 90, fading out
    eng().Tick();
    EXPECT_NE(rect->anchoredPosition(), (Vec2{8, 0}));
    EXPECT_EQ(rect->anchoredPosition3D().z, 3);
    eng().RunFrames(2);
    EXPECT_EQ(rect->anchoredPosition3D(), (Vec3{8, 0, 3}));
}

TEST_F(TargetTweens, TransformsMoveScaleRotate) {
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->setPosition({100, 0, 0});
    GameObject* child = GameObject::Create("Child");
    child->transform()->SetParent(parent->transform(), false);
    engine::Transform* t = child->transform();

    TweenMove(t, {110, 10, 0}, 1.0f);
    eng().RunFrames(4);
    // The end value is in world space: with the parent at x 100, world 110 is local 10.
    EXPECT_EQ(t->position(), (Vec3{110, 10, 0}));
    EXPECT_EQ(t->localPosition(), (Vec3{10, 10, 0}));

    TweenLocalMove(t, {0, 0, 0}, 0.5f);
    TweenScale(t, {2, 2, 2}, 0.5f);
    eng().RunFrames(2);
    EXPECT_EQ(t->localPosition(), (Vec3{0, 0, 0}));
    EXPECT_EQ(t->localScale(), (Vec3{2, 2, 2}));

    TweenLocalRotate(t, {0, 0, 90}, 0.5f);
    eng().RunFrames(2);
    const Quat q = t->localRotation(), e = Quat::Euler(0, 0, 90);
    // q and -q are the same rotation, so the dot product is compared by its absolute value.
    EXPECT_NEAR(std::fabs(q.x * e.x + q.y * e.y + q.z * e.z + q.w * e.w), 1, 1e-5f);

    // The child already stands at world (100, 0, 0), so the jump starts and lands on the same
    // spot.
    TweenJump(t, {100, 0, 0}, 5, 2, 0.5f);
    engine::Transform* other = GameObject::Create("Other")->transform();
    TweenPunchPosition(other, {0, 3, 0}, 0.5f, 1, 0);
    eng().Tick();
    // Half way through, the punch is at its full offset; at 0.5 s it is back at the start.
    EXPECT_EQ(other->localPosition(), (Vec3{0, 3, 0}));
    eng().RunFrames(2);
    EXPECT_EQ(other->localPosition(), (Vec3{0, 0, 0}));
    EXPECT_NEAR(t->position().x, 100, 1e-4f);
    EXPECT_NEAR(t->position().y, 0, 1e-4f);
}

TEST_F(TargetTweens, ShakesEndWhereTheyStarted) {
    engine::Transform* t = go->transform();
    t->setLocalScale({1, 1, 1});
    TweenShakePosition(t, 0.5f, {3, 3, 3});
    TweenShakeRotation(t, 0.5f, {0, 0, 30});
    TweenShakeScale(t, 0.5f, {0.5f, 0.5f, 0});
    eng().Tick();
    EXPECT_NE(t->localScale(), (Vec3{1, 1, 1}));
    eng().RunFrames(2);
    EXPECT_EQ(t->localScale(), (Vec3{1, 1, 1}));
    EXPECT_NEAR(std::fabs(t->localRotation().w), 1, 1e-5f);
    EXPECT_NEAR(rect->anchoredPosition3D().Length(), 0, 1e-4f);
}

TEST_F(TargetTweens, ADestroyedTargetEndsTheTweenSilently) {
    auto t = TweenAnchorPos(rect, {100, 0}, 1.0f);
    t->OnComplete(Note("complete")).OnKill(Note("kill"));
    eng().Tick();
    engine::Engine::Destroy(go);
    eng().RunFrames(4);
    EXPECT_FALSE(t->IsActive());
    // The four frames run past the tween's end, so the lack of "complete" shows that destruction
    // kills without completing.
    EXPECT_EQ(events, std::vector<std::string>{"kill"});

    // A null target gives a tween that does nothing.
    auto none = TweenScale(nullptr, {2, 2, 2}, 1.0f);
    eng().Tick();
    EXPECT_FALSE(none->IsActive());
}

TEST_F(TargetTweens, ADestroyedTargetInsideASequenceLeavesTheRestPlaying) {
    GameObject* other = GameObject::Create("Other");
    SequenceRef s = Tweens::Sequence();
    s->Append(TweenScale(rect, {2, 2, 2}, 0.5f)).Join(TweenScale(other->transform(), {3, 3, 3}, 1.0f));
    eng().Tick();
    engine::Engine::Destroy(go);
    eng().RunFrames(3);
    // One frame before the destruction and three after make up the joined tween's 1 s.
    EXPECT_EQ(other->transform()->localScale(), (Vec3{3, 3, 3}));
    EXPECT_FALSE(s->IsActive());
}

TEST_F(TargetTweens, FoundAndKilledByTheirObject) {
    TweenAnchorPos(rect, {100, 0}, 1.0f);
    TweenScale(rect, {2, 2, 2}, 1.0f);
    EXPECT_EQ(Tweens::TweensByTarget(rect).size(), 2u);
    // Passing true moves the tweens to their end values before killing them, so no frame is
    // needed.
    EXPECT_EQ(Tweens::Kill(rect, true), 2);
    EXPECT_EQ(rect->anchoredPosition(), (Vec2{100, 0}));
    EXPECT_EQ(rect->localScale(), (Vec3{2, 2, 2}));
}

TEST_F(TargetTweens, FadesAndColours) {
    auto* group = go->AddComponent<uikit::CanvasGroup>();
    auto* image = go->AddComponent<uikit::Image>();
    auto* outline = go->AddComponent<uikit::Outline>();
    image->setColor({1, 1, 1, 1});
    outline->setEffectColor({0, 0, 0, 0});

    TweenFade(group, 0, 1.0f);
    TweenFade(image, 0.5f, 1.0f);
    TweenColor(outline, Color{1, 0, 1, 1}, 0.5f);
    eng().RunFrames(2);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
    EXPECT_FLOAT_EQ(image->color().a, 0.75f);
    EXPECT_EQ(outline->effectColor(), (Color{1, 0, 1, 1}));
    eng().RunFrames(2);
    EXPECT_EQ(group->alpha, 0);
    EXPECT_EQ(image->color(), (Color{1, 1, 1, 0.5f}));

    // Unlike the fade, this drives all four channels, so alpha rises from 0.5 back to 1.
    TweenColor(image, Color{0, 0, 0, 1}, 0.5f);
    eng().RunFrames(2);
    EXPECT_EQ(image->color(), (Color{0, 0, 0, 1}));
}

}  // namespace
}  // namespace keel::tween
