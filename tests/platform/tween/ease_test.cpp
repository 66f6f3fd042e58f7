/*
 * Checks the easing functions and the keyed animation curve against values worked out by hand. The
 * tests call Evaluate directly, so no engine, clock or tween takes part and they share no state.
 * The ease tests go from what holds for the whole enum, through the inner values of single eases,
 * to the two optional shape arguments. The curve test covers values between keys, outside them and
 * with no keys at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/tween/ease.h"

namespace keel::tween {
namespace {

constexpr float PI = std::numbers::pi_v<float>;

TEST(Ease, EveryEaseStartsAtZeroAndEndsAtOne) {
    // The loop casts whole numbers back to Ease, so it relies on the enumerators running without
    // gaps from Unset to InOutFlash. An ease added after InOutFlash is not covered until the upper
    // bound moves.
    for (int e = static_cast<int>(Ease::Unset); e <= static_cast<int>(Ease::InOutFlash); ++e) {
        SCOPED_TRACE(e);
        // The comparison is exact: a tween must land on its end value itself, not a rounding error
        // away from it.
        EXPECT_EQ(Evaluate(static_cast<Ease>(e), 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(static_cast<Ease>(e), 1.0f), 1.0f);
        // Outside 0..1 the time is clamped.
        EXPECT_EQ(Evaluate(static_cast<Ease>(e), -0.5f), 0.0f);
        EXPECT_EQ(Evaluate(static_cast<Ease>(e), 1.5f), 1.0f);
    }
}

TEST(Ease, ClosedFormValues) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // The back eases are written in terms of the default overshoot, so their rows follow if that
    // constant changes.
    const float s = DEFAULT_OVERSHOOT;
    // Samples avoid the ends, which the test above pins. Two worked rows: OutBounce at 0.5 gives
    // 0.015625 + 0.75 = 0.765625, and InBounce is its mirror, 0.234375. OutElastic at 0.5 takes
    // the sine of 150 degrees, so 0.03125 * 0.5 + 1 = 1.015625, past the end value.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InSine, 0.5f, 1 - std::cos(PI / 4)},
        {Ease::OutSine, 0.5f, std::sin(PI / 4)},
        {Ease::InOutSine, 0.25f, (1 - std::cos(PI / 4)) / 2},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InOutQuint, 0.75f, 1 - 0.03125f / 2},
        {Ease::InExpo, 0.5f, std::pow(2.0f, -5.0f)},
        {Ease::OutExpo, 0.5f, 1 - std::pow(2.0f, -5.0f)},
        {Ease::InOutExpo, 0.5f, 0.5f},
        {Ease::InCirc, 0.6f, 1 - std::sqrt(1 - 0.36f)},
        {Ease::OutCirc, 0.4f, std::sqrt(1 - 0.36f)},
        {Ease::InBack, 0.5f, (s + 1) * 0.125f - s * 0.25f},
        {Ease::OutBack, 0.5f, 1 - (s + 1) * 0.125f + s * 0.25f},
        {Ease::OutBounce, 0.5f, 7.5625f * (0.5f - 1.5f / 2.75f) * (0.5f - 1.5f / 2.75f) + 0.75f},
        {Ease::InBounce, 0.5f, 1 - (7.5625f * (0.5f - 1.5f / 2.75f) * (0.5f - 1.5f / 2.75f) + 0.75f)},
        // Elastic with amplitude 1 and period 0.3: 2^(-10 t) sin((t - p/4) 2π/p) + 1.
        {Ease::OutElastic, 0.5f, std::pow(2.0f, -5.0f) * std::sin((0.5f - 0.075f) * 2 * PI / 0.3f) + 1},
        {Ease::InOutElastic, 0.5f, 0.5f},
        // One flash: fully lit in the middle.
        {Ease::Flash, 0.5f, 1.0f},
        {Ease::InFlash, 0.25f, 0.0625f + (1 - 0.0625f) * std::sin(PI / 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f);
    }
}

TEST(Ease, ShapeParameters) {
    // No overshoot turns the back ease into a cubic.
    EXPECT_NEAR(Evaluate(Ease::InBack, 0.5f, 0, 0), 0.125f, 1e-6f);
    // Two flashes: dark again in the middle, lit at a quarter.
    EXPECT_NEAR(Evaluate(Ease::Flash, 0.5f, 2, 0), 0.5f, 1e-6f);
    // Dark means back on the plain line, 0.5 at time 0.5, not down to 0.
    EXPECT_NEAR(Evaluate(Ease::Flash, 0.25f, 2, 0), 1.0f, 1e-6f);
    // Back overshoots past 1 before it settles.
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);
}

TEST(AnimationCurve, HermiteBetweenKeysAndHeldOutside) {
    const AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 4);
    EXPECT_NEAR(line.Evaluate(0.5f), 1.0f, 1e-6f);
    EXPECT_NEAR(line.Evaluate(1.5f), 3.0f, 1e-6f);
    // Before the first key and after the last the curve holds; carrying the slope of 2 on would
    // give -2 and 6 here.
    EXPECT_EQ(line.Evaluate(-1), 0.0f);
    EXPECT_EQ(line.Evaluate(3), 4.0f);

    // Flat ends: 3s^2 - 2s^3.
    const AnimationCurve s = AnimationCurve::EaseInOut(0, 0, 1, 1);
    EXPECT_NEAR(s.Evaluate(0.25f), 3 * 0.0625f - 2 * 0.015625f, 1e-6f);
    EXPECT_NEAR(s.Evaluate(0.5f), 0.5f, 1e-6f);

    // Keys added out of order are kept sorted.
    AnimationCurve c;
    // A curve without keys evaluates to 0.
    EXPECT_EQ(c.Evaluate(0.5f), 0.0f);
    c.AddKey({1, 10});
    // AddKey returns the index after sorting: the key at time 0 goes in front of the one at time
    // 1.
    EXPECT_EQ(c.AddKey({0, 2}), 0);
    EXPECT_NEAR(c.Evaluate(0.5f), 6.0f, 1e-6f);  // flat tangents: midway
}

}  // namespace
}  // namespace keel::tween
