#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/time.h"
#include "tests/platform/tween/tween_fixture.h"

namespace keel::tween {
namespace {

using engine::Quat;
using engine::Vec3;
using testing::TweenTest;

using TweenTiming = TweenTest;

bool SameRotation(Quat a, Quat b) {
    return std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) > 1 - 1e-5f;
}

TEST_F(TweenTiming, DefaultEaseAndExactEnd) {
    // OutQuad by default: after half the time, three quarters of the way.
    value = 0;
    auto t = Tweens::To<float>([this] { return value; }, [this](float v) { value = v; }, 0.3f, 1.0f);
    EXPECT_EQ(t->ease(), Ease::OutQuad);
    eng().RunFrames(2);
    EXPECT_NEAR(value, 0.3f * 0.75f, 1e-6f);
    eng().RunFrames(2);
    EXPECT_EQ(value, 0.3f);  // exactly, not 0 + (0.3 - 0) * 1
    EXPECT_FALSE(t->IsActive());  // auto-killed
}

TEST_F(TweenTiming, StartValueIsReadWhenTheTweenStarts) {
    auto t = Linear(10, 1.0f);
    t->SetDelay(0.5f);
    value = 4;  // after creation, before the start
    eng().RunFrames(1);
    EXPECT_EQ(value, 4);  // still in the delay
    EXPECT_FALSE(t->IsStarted());
    eng().RunFrames(2);   // 0.25 s into the tween
    EXPECT_FLOAT_EQ(value, 4 + 6 * 0.25f);
}

TEST_F(TweenTiming, DelayLeftoverCarriesIntoTheTween) {
    auto t = Linear(1, 1.0f);
    t->SetDelay(0.375f);
    eng().RunFrames(2);  // 0.5 s: 0.125 s past the delay
    EXPECT_FLOAT_EQ(value, 0.125f);
    EXPECT_FLOAT_EQ(t->Elapsed(), 0.125f);
}

TEST_F(TweenTiming, LoopsOfEachType) {
    struct Case {
        LoopType type;
        float after[6];  // value after each frame: loops of 0.5 s, three of them
    };
    const Case cases[] = {
        {LoopType::Restart, {0.5f, 0, 0.5f, 0, 0.5f, 1}},
        {LoopType::Yoyo, {0.5f, 1, 0.5f, 0, 0.5f, 1}},
        {LoopType::Incremental, {0.5f, 1, 1.5f, 2, 2.5f, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        value = 0;
        auto t = Linear(1, 0.5f);
        t->SetLoops(3, c.type);
        for (float expected : c.after) {
            eng().Tick();
            EXPECT_FLOAT_EQ(value, expected);
        }
        EXPECT_FALSE(t->IsActive());
        EXPECT_EQ(t->CompletedLoops(), 3);
    }
}

TEST_F(TweenTiming, YoyoWithAnEvenCountEndsOnTheStart) {
    value = 2;
    auto t = Linear(5, 0.5f);
    t->SetLoops(2, LoopType::Yoyo).SetAutoKill(false);
    eng().RunFrames(10);
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(t->IsComplete());
    EXPECT_TRUE(t->IsActive());
    EXPECT_FALSE(t->IsPlaying());
}

TEST_F(TweenTiming, EndlessLoopsAndTheZeroTimeGuard) {
    auto t = Linear(1, 0.5f);
    t->SetLoops(-1);
    eng().RunFrames(41);
    EXPECT_TRUE(t->IsPlaying());
    EXPECT_EQ(t->CompletedLoops(), 20);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_TRUE(std::isinf(t->Duration()));
    t->Complete();  // an endless tween is not completed
    EXPECT_TRUE(t->IsActive());
    // Days into an endless tween, a frame still moves it by exactly one frame.
    t->Goto(1e7f, true);  // a whole number of loops: at the start
    EXPECT_EQ(value, 0);
    t->Advance(0.125f);
    EXPECT_FLOAT_EQ(value, 0.25f);

    // Zero-length endless loops: one loop a frame, the frame still ends.
    t->Kill();
    int updates = 0;
    auto zero = Linear(7, 0);
    zero->SetLoops(-1).OnUpdate([&] { ++updates; });
    eng().RunFrames(3);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(value, 7);
}

TEST_F(TweenTiming, ZeroDurationEndsOnItsFirstFrame) {
    auto t = Linear(3, 0);
    t->OnComplete(Note("complete"));
    eng().Tick();
    EXPECT_EQ(value, 3);
    EXPECT_EQ(events, std::vector<std::string>{"complete"});
}

TEST_F(TweenTiming, PausePlayGotoRestart) {
    auto t = Linear(1, 1.0f);
    t->SetAutoKill(false);
    eng().Tick();
    t->Pause();
    eng().RunFrames(4);
    EXPECT_FLOAT_EQ(value, 0.25f);
    EXPECT_FALSE(t->IsPlaying());
    t->Play();
    eng().Tick();
    EXPECT_FLOAT_EQ(value, 0.5f);

    t->Goto(0.125f, false);  // shown there and paused
    EXPECT_FLOAT_EQ(value, 0.125f);
    eng().Tick();
    EXPECT_FLOAT_EQ(value, 0.125f);
    t->Goto(0.75f, true);
    eng().Tick();
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(t->IsComplete());

    value = 0.5f;  // Restart writes the old start back and reads it again
    t->Restart();
    EXPECT_EQ(value, 0);
    eng().Tick();
    EXPECT_FLOAT_EQ(value, 0.25f);
}

TEST_F(TweenTiming, CompleteAndKillWithAndWithoutCompletion) {
    auto a = Linear(1, 1.0f);
    a->OnComplete(Note("a complete")).OnKill(Note("a kill"));
    eng().Tick();
    a->Kill();
    EXPECT_FLOAT_EQ(value, 0.25f);  // left where it was
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(a->IsPlaying());

    auto b = Linear(2, 1.0f);
    b->OnComplete(Note("b complete")).OnKill(Note("b kill"));
    eng().Tick();
    b->Kill(true);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"a kill", "b complete", "b kill"}));

    // A killed tween ignores everything and has dropped its callbacks.
    b->Play();
    b->Restart();
    b->Goto(0.5f, true);
    eng().Tick();
    EXPECT_EQ(value, 2);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTiming, CallbackOrder) {
    auto t = Linear(1, 0.5f);
    t->SetDelay(0.25f)
        .OnStart(Note("start"))
        .OnUpdate(Note("update"))
        .OnComplete(Note("complete"))
        .OnKill(Note("kill"));
    eng().RunFrames(4);
    // The delay ends exactly with the first frame: the start value is shown then.
    EXPECT_EQ(events, (std::vector<std::string>{"start", "update", "update", "update", "complete",
                                                "kill"}));
}

TEST_F(TweenTiming, KilledInsideItsOwnCallbacks) {
    // From its update, its completion and its kill callback: no crash, each runs once.
    TweenerRef t = Linear(1, 1.0f);
    int updates = 0;
    t->OnUpdate([&] {
        ++updates;
        t->Kill();
        t->Kill(true);
    });
    t->OnKill([&] { t->Kill(); });
    eng().RunFrames(3);
    EXPECT_EQ(updates, 1);
    EXPECT_FLOAT_EQ(value, 0.25f);

    TweenerRef c = Linear(5, 0.25f);
    c->OnComplete([&] { c->Kill(true); c.reset(); });  // drops the last outside reference too
    eng().RunFrames(2);
    EXPECT_EQ(value, 5);
}

TEST_F(TweenTiming, CallbacksThatStartAndKillOtherTweens) {
    float other = 0;
    TweenerRef victim = Linear(100, 1.0f);
    TweenerRef made;
    auto starter = Tweens::To<float>([] { return 0.0f; }, [](float) {}, 1, 1.0f);
    starter->OnUpdate([&] {
        if (!made) {
            made = Tweens::To<float>([&] { return other; }, [&](float v) { other = v; }, 1, 0.5f);
            made->SetEase(Ease::Linear);
            victim->Kill();
            Tweens::KillAll();  // the starter itself and the one just made
        }
    });
    eng().Tick();
    EXPECT_FALSE(victim->IsActive());
    EXPECT_FALSE(starter->IsActive());
    EXPECT_FALSE(made->IsActive());
    eng().RunFrames(2);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTiming, MadeDuringAStepStartsNextFrame) {
    float other = 0;
    auto first = Linear(1, 1.0f);
    first->OnStart([&] {
        Tweens::To<float>([&] { return other; }, [&](float v) { other = v; }, 1, 1.0f)
            ->SetEase(Ease::Linear);
    });
    eng().Tick();
    EXPECT_EQ(other, 0);
    eng().Tick();
    EXPECT_FLOAT_EQ(other, 0.25f);
}

TEST_F(TweenTiming, UnscaledTimeRunsAtTimeScaleZero) {
    float scaled = 0;
    auto s = Tweens::To<float>([&] { return scaled; }, [&](float v) { scaled = v; }, 1, 1.0f);
    s->SetEase(Ease::Linear);
    auto u = Linear(1, 1.0f);
    u->SetUpdate(true);
    engine::Time::setTimeScale(0);
    eng().RunFrames(2);
    engine::Time::setTimeScale(1);
    EXPECT_EQ(scaled, 0);
    EXPECT_FLOAT_EQ(value, 0.5f);
}

TEST_F(TweenTiming, RelativeSnappingAndIntegers) {
    value = 10;
    Linear(5, 1.0f)->SetRelative();
    eng().RunFrames(4);
    EXPECT_EQ(value, 15);

    value = 0;
    Linear(10, 1.0f)->SetSnapping();
    eng().Tick();
    EXPECT_EQ(value, 3);  // 2.5 rounds away from zero

    int n = 0;
    std::vector<int> seen;
    Tweens::To<int>([] { return 0; }, [&](int v) { n = v; seen.push_back(v); }, 10, 1.0f)
        ->SetEase(Ease::Linear);
    eng().RunFrames(4);
    EXPECT_EQ(seen, (std::vector<int>{3, 5, 8, 10}));
    EXPECT_EQ(n, 10);
}

TEST_F(TweenTiming, RotationsShortestWayAndBeyond360) {
    Quat q = Quat::Euler(0, 0, 350);
    auto get = [&] { return q; };
    auto set = [&](Quat v) { q = v; };
    // Shortest way from 350 to 10 passes through 0, not 180.
    Tweens::To(get, set, Vec3{0, 0, 10}, 1.0f, RotateMode::Fast)->SetEase(Ease::Linear);
    eng().RunFrames(2);
    EXPECT_TRUE(SameRotation(q, Quat::Identity()));
    eng().RunFrames(2);
    EXPECT_TRUE(SameRotation(q, Quat::Euler(0, 0, 10)));

    // FastBeyond360 turns the long way by the numbers: 0 to 720 is at 180 after a quarter.
    q = Quat::Identity();
    Tweens::To(get, set, Vec3{0, 0, 720}, 1.0f, RotateMode::FastBeyond360)->SetEase(Ease::Linear);
    eng().Tick();
    EXPECT_TRUE(SameRotation(q, Quat::Euler(0, 0, 180)));
    eng().RunFrames(3);
    EXPECT_TRUE(SameRotation(q, Quat::Identity()));

    // A quaternion end value through To<Quat>: the shortest way as well.
    q = Quat::Identity();
    Tweens::To<Quat>(get, set, Quat::Euler(0, 90, 0), 1.0f)->SetEase(Ease::Linear);
    eng().RunFrames(2);
    EXPECT_TRUE(SameRotation(q, Quat::Euler(0, 45, 0)));
}

TEST_F(TweenTiming, FindAndControlByIdAndTarget) {
    int key = 0;
    auto a = Linear(1, 1.0f);
    a->SetId("slide").SetTarget(&key);
    float other = 0;
    auto b = Tweens::To<float>([&] { return other; }, [&](float v) { other = v; }, 1, 1.0f);
    b->SetId(7);
    EXPECT_EQ(Tweens::TweensById("slide").size(), 1u);
    EXPECT_EQ(Tweens::TweensByTarget(&key).front(), a);
    EXPECT_EQ(Tweens::PauseById(7), 1);
    EXPECT_EQ(Tweens::TweensById(7, true).size(), 0u);
    EXPECT_EQ(Tweens::PlayById(7), 1);
    EXPECT_EQ(Tweens::KillById(std::string("nothing")), 0);
    EXPECT_EQ(Tweens::Kill(&key, true), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(Tweens::KillById(7), 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTiming, AnimationCurveAsEase) {
    // A curve over 0..2 seconds of its own time, mapped onto the tween.
    Linear(1, 1.0f)->SetEase(AnimationCurve::Linear(0, 0, 2, 1));
    eng().Tick();
    EXPECT_FLOAT_EQ(value, 0.25f);
}

TEST_F(TweenTiming, TextTypedOverTheStartByCodePoints) {
    std::string text = "abcdef";
    std::vector<std::string> seen;
    Tweens::ToText([&] { return text; },
                   [&](const std::string& t) {
                       text = t;
                       seen.push_back(t);
                   },
                   "\xe4\xbd\xa0\xe5\xa5\xbd!!", 1.0f)  // 4 code points, 8 bytes
        ->SetEase(Ease::Linear);
    eng().RunFrames(4);
    EXPECT_EQ(seen, (std::vector<std::string>{"\xe4\xbd\xa0" "bcdef", "\xe4\xbd\xa0\xe5\xa5\xbd" "cdef",
                                              "\xe4\xbd\xa0\xe5\xa5\xbd!" "def", "\xe4\xbd\xa0\xe5\xa5\xbd!!"}));

    // Relative: typed after the start.
    text = "Lv ";
    Tweens::ToText([&] { return text; }, [&](const std::string& t) { text = t; }, "12", 1.0f)
        ->SetRelative().SetEase(Ease::Linear);
    eng().RunFrames(3);
    EXPECT_EQ(text, "Lv 1");
    eng().Tick();
    EXPECT_EQ(text, "Lv 12");
}

TEST_F(TweenTiming, ShutdownKillsWhatIsLeft) {
    auto t = Linear(1, 1.0f);
    t->OnKill(Note("kill"));
    eng().Shutdown();
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(events, std::vector<std::string>{"kill"});
}

}  // namespace
}  // namespace keel::tween
