// Easing functions and animation curves.
#include "platform/tween/ease.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace keel::tween {
namespace {

// Turns normalised time into progress, by named formulas or by a keyed curve. The short Evaluate
// picks default shape parameters and calls the long one, which settles both ends first and then
// selects a formula, so the helpers above it work with t strictly between 0 and 1. Most "out"
// forms are the "in" form turned about the centre, 1 - in(1 - t), and "in-out" forms join two
// half-size copies at (0.5, 0.5). AnimationCurve is separate: it keeps its keys sorted by time,
// and its lookup relies on that order.
constexpr float PI = std::numbers::pi_v<float>;

// t to a small whole power, by multiplication.
float Power(float t, int n) {
    // r starts as t itself, so n = 3 multiplies twice: 0.5 gives 0.125. An n of 1 or less returns
    // t.
    float r = t;
    for (int i = 1; i < n; ++i) r *= t;
    return r;
}
float PowIn(float t, int n) { return Power(t, n); }
float PowOut(float t, int n) { return 1 - Power(1 - t, n); }
float PowInOut(float t, int n) {
    // Both halves give 0.5 at the middle. With n = 2, t = 0.25 gives 0.5² / 2 = 0.125 and t = 0.75
    // gives 1 - 0.125 = 0.875.
    return t < 0.5f ? Power(2 * t, n) / 2 : 1 - Power(2 - 2 * t, n) / 2;
}

float BounceOut(float t) {
    // N is D squared, so the first arc, N * t * t, reaches exactly 1 at t = 1 / D. The constants
    // depend on each other; changing one alone opens gaps between the arcs.
    constexpr float N = 7.5625f, D = 2.75f;
    if (t < 1 / D) return N * t * t;
    if (t < 2 / D) {
        // Centres the second arc on its lowest point, 0.75. At its edges t is ±0.5 / D, which adds
        // 0.25 and so meets the neighbouring arcs at 1. The later arcs work alike, with lows of
        // 0.9375 and 0.984375.
        t -= 1.5f / D;
        return N * t * t + 0.75f;
    }
    if (t < 2.5f / D) {
        t -= 2.25f / D;
        return N * t * t + 0.9375f;
    }
    t -= 2.625f / D;
    return N * t * t + 0.984375f;
}

// Elastic swing of amplitude a (at least 1) and period p, rising at its end (the "in" form).
float ElasticIn(float t, float a, float p) {
    // asin needs an argument of at most 1, which an amplitude below 1 would exceed.
    a = std::max(a, 1.0f);
    // This phase shift makes the swing end on 1: at t = 1 the sine is -1 / a, which the leading -a
    // turns into 1. For a = 1 and p = 0.3, s is a quarter period, 0.075.
    const float s = p / (2 * PI) * std::asin(1 / a);
    return -(a * std::pow(2.0f, 10 * (t - 1)) * std::sin((t - 1 - s) * 2 * PI / p));
}

// The flash family: the base curve, lit to full `flashes` times along the way.
float Flashing(float base, float t, float flashes) {
    // A whole number of half waves brings the sine back to zero at t = 1, so the base curve keeps
    // its ends. A count of 2.4 becomes 2, and anything lower than 1 becomes 1.
    const float n = std::max(1.0f, std::round(flashes));
    return base + (1 - base) * std::fabs(std::sin(PI * n * t));
}

constexpr EaseName EASE_NAMES[] = {
    {"Unset", Ease::Unset}, {"Linear", Ease::Linear}, {"InSine", Ease::InSine},
    {"OutSine", Ease::OutSine}, {"InOutSine", Ease::InOutSine}, {"InQuad", Ease::InQuad},
    {"OutQuad", Ease::OutQuad}, {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic},
    {"OutCubic", Ease::OutCubic}, {"InOutCubic", Ease::InOutCubic}, {"InQuart", Ease::InQuart},
    {"OutQuart", Ease::OutQuart}, {"InOutQuart", Ease::InOutQuart}, {"InQuint", Ease::InQuint},
    {"OutQuint", Ease::OutQuint}, {"InOutQuint", Ease::InOutQuint}, {"InExpo", Ease::InExpo},
    {"OutExpo", Ease::OutExpo}, {"InOutExpo", Ease::InOutExpo}, {"InCirc", Ease::InCirc},
    {"OutCirc", Ease::OutCirc}, {"InOutCirc", Ease::InOutCirc}, {"InElastic", Ease::InElastic},
    {"OutElastic", Ease::OutElastic}, {"InOutElastic", Ease::InOutElastic},
    {"InBack", Ease::InBack}, {"OutBack", Ease::OutBack}, {"InOutBack", Ease::InOutBack},
    {"InBounce", Ease::InBounce}, {"OutBounce", Ease::OutBounce},
    {"InOutBounce", Ease::InOutBounce}, {"Flash", Ease::Flash}, {"InFlash", Ease::InFlash},
    {"OutFlash", Ease::OutFlash}, {"InOutFlash", Ease::InOutFlash},
};
// Checks the number of entries, not their order, and relies on InOutFlash staying the last
// enumerator.
static_assert(std::size(EASE_NAMES) == static_cast<size_t>(Ease::InOutFlash) + 1,
              "EASE_NAMES lists every ease");

}  // namespace

std::span<const EaseName> EaseNames() { return EASE_NAMES; }

float Evaluate(Ease ease, float t) {
    // One parameter serves as overshoot, amplitude or flash count, so its default has to be chosen
    // by family.
    switch (ease) {
        case Ease::InElastic:
        case Ease::OutElastic:
        case Ease::InOutElastic:
            return Evaluate(ease, t, 1.0f, DEFAULT_PERIOD);
        case Ease::Flash:
        case Ease::InFlash:
        case Ease::OutFlash:
        case Ease::InOutFlash:
            return Evaluate(ease, t, DEFAULT_FLASHES, DEFAULT_PERIOD);
        default:
            return Evaluate(ease, t, DEFAULT_OVERSHOOT, DEFAULT_PERIOD);
    }
}

float Evaluate(Ease ease, float t, float overshoot, float period) {
    // Settling the ends here keeps them exact where a formula is not: InExpo at 0 would give
    // 2^-10, about 0.001. The negated test catches NaN, for which t <= 0 would be false.
    if (!(t > 0)) return 0;  // also NaN
    if (t >= 1) return 1;
    const float s = overshoot;
    // ElasticIn divides by the period, so zero, negative and NaN values are replaced.
    const float p = period > 0 ? period : DEFAULT_PERIOD;
    switch (ease) {
        case Ease::Unset:
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * PI / 2);
        case Ease::OutSine: return std::sin(t * PI / 2);
        case Ease::InOutSine: return (1 - std::cos(PI * t)) / 2;
        case Ease::InQuad: return PowIn(t, 2);
        case Ease::OutQuad: return PowOut(t, 2);
        case Ease::InOutQuad: return PowInOut(t, 2);
        case Ease::InCubic: return PowIn(t, 3);
        case Ease::OutCubic: return PowOut(t, 3);
        case Ease::InOutCubic: return PowInOut(t, 3);
        case Ease::InQuart: return PowIn(t, 4);
        case Ease::OutQuart: return PowOut(t, 4);
        case Ease::InOutQuart: return PowInOut(t, 4);
        case Ease::InQuint: return PowIn(t, 5);
        case Ease::OutQuint: return PowOut(t, 5);
        case Ease::InOutQuint: return PowInOut(t, 5);
        case Ease::InExpo: return std::pow(2.0f, 10 * t - 10);
        case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, 10 - 20 * t)) / 2;
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                            : (std::sqrt(1 - (2 - 2 * t) * (2 - 2 * t)) + 1) / 2;
        case Ease::InElastic: return ElasticIn(t, s, p);
        case Ease::OutElastic: return 1 - ElasticIn(1 - t, s, p);
        case Ease::InOutElastic:
            // The period is stretched by half for the two-sided swing. At t = 0.5 the second half
            // gives 1 - 1 / 2, so the halves join at 0.5.
            return t < 0.5f ? ElasticIn(2 * t, s, p * 1.5f) / 2
                            : 1 - ElasticIn(2 - 2 * t, s, p * 1.5f) / 2;
        // The subtracted square pulls the curve below 0 before it climbs: with s = 1.70158, t =
        // 0.5 gives about -0.088. With s = 0 it is a plain cubic.
        case Ease::InBack: return (s + 1) * t * t * t - s * t * t;
        case Ease::OutBack: {
            const float u = t - 1;
            return 1 + (s + 1) * u * u * u + s * u * u;
        }
        case Ease::InOutBack: {
            const float k = s * 1.525f;
            if (t < 0.5f) return (4 * t * t * ((k + 1) * 2 * t - k)) / 2;
            const float u = 2 * t - 2;
            // At t = 0.5, u is -1 and the bracket is 1 whatever k is, so the halves meet at 0.5.
            return (u * u * ((k + 1) * u + k) + 2) / 2;
        }
        case Ease::InBounce: return 1 - BounceOut(1 - t);
        case Ease::OutBounce: return BounceOut(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - BounceOut(1 - 2 * t)) / 2 : (1 + BounceOut(2 * t - 1)) / 2;
        case Ease::Flash: return Flashing(t, t, s);
        case Ease::InFlash: return Flashing(PowIn(t, 2), t, s);
        case Ease::OutFlash: return Flashing(PowOut(t, 2), t, s);
        case Ease::InOutFlash: return Flashing(PowInOut(t, 2), t, s);
    }
    // Reached only by a value outside the enumerators, which then runs linearly.
    return t;
}

AnimationCurve::AnimationCurve(std::initializer_list<CurveKey> keys)
    : AnimationCurve(std::vector<CurveKey>(keys)) {}

AnimationCurve::AnimationCurve(std::vector<CurveKey> keys) : m_keys(std::move(keys)) {
    // A stable sort keeps keys of equal time in the order given, and that order decides which
    // value holds on each side of a jump.
    std::stable_sort(m_keys.begin(), m_keys.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Keys at the same time have no slope, so 0 avoids the division by zero. Otherwise both inner
    // tangents equal the line's slope, which reduces the cubic to a straight line; (0, 0) to (2,
    // 4) uses 2.
    const float slope = t1 == t0 ? 0 : (v1 - v0) / (t1 - t0);
    return AnimationCurve{{t0, v0, 0, slope}, {t1, v1, slope, 0}};
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    // Flat tangents leave 3s² - 2s³ of the way: a quarter of the time covers 0.15625 of the
    // change.
    return AnimationCurve{{t0, v0, 0, 0}, {t1, v1, 0, 0}};
}

int AnimationCurve::AddKey(CurveKey key) {
    // The new key goes behind keys of the same time, matching the constructor's order.
    auto at = std::upper_bound(m_keys.begin(), m_keys.end(), key.time,
                               [](float t, const CurveKey& k) { return t < k.time; });
    // Taken before the insert, which may move the storage and invalidate the iterator.
    const auto index = at - m_keys.begin();
    m_keys.insert(at, key);
    return static_cast<int>(index);
}

float AnimationCurve::Evaluate(float time) const {
    if (m_keys.empty()) return 0;
    if (time <= m_keys.front().time) return m_keys.front().value;
    if (time >= m_keys.back().time) return m_keys.back().value;
    // Past the two end checks, time lies between the first and last key, so next has a key before
    // it. It is the first key strictly later than time, which makes dt positive even when several
    // keys share a time.
    auto next = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                                 [](float t, const CurveKey& k) { return t < k.time; });
    const CurveKey& a = *(next - 1);
    const CurveKey& b = *next;
    const float dt = b.time - a.time;
    const float s = (time - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    // Tangents are slopes per unit of time, so dt scales them to this segment. For keys {0, 0, 0,
    // 2} and {1, 1, 0, 0} at 0.25, the start slope adds 0.140625 * 2 and the end value 0.15625,
    // together 0.4375.
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * dt * a.outTangent +
           (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * dt * b.inTangent;
}

}  // namespace keel::tween
