#pragma once
// Easing: maps a tween's normalised time (0..1) to its normalised progress.
//
//   float p = Evaluate(Ease::OutQuad, 0.5f);          // 0.75
//   AnimationCurve c{{0, 0, 0, 2}, {1, 1, 0, 0}};     // keys: time, value, in/out tangents
//   float q = c.Evaluate(0.25f);
//
// Every ease gives exactly 0 at t = 0 and exactly 1 at t = 1; t outside 0..1 is clamped. Pure
// functions and plain values: any thread.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace keel::tween {

enum class Ease : uint8_t {
    Unset,  // take the default ease (Tweens::defaultEase) when the tween is made
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    Flash, InFlash, OutFlash, InOutFlash,
};

// Back eases overshoot by this much; elastic eases swing with this period (in normalised
// time); flash eases blink this many times.
inline constexpr float DEFAULT_OVERSHOOT = 1.70158f;
inline constexpr float DEFAULT_PERIOD = 0.3f;
inline constexpr int DEFAULT_FLASHES = 1;

// Every ease with its name, in enum order (scripts and layouts name eases so).
struct EaseName {
    const char* name;
    Ease ease;
};
std::span<const EaseName> EaseNames();

// Eased progress at normalised time t. Unset evaluates as Linear.
float Evaluate(Ease ease, float t);
// The same with the shape parameters: overshoot is the back overshoot, or the elastic
// amplitude (at least 1), or the number of flashes; period is the elastic period.
float Evaluate(Ease ease, float t, float overshoot, float period);

// One key of an animation curve: the curve passes through (time, value) with the given
// slopes on its left (inTangent) and right (outTangent).
struct CurveKey {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

// A curve through keys, cubic Hermite between neighbours; before the first key and after the
// last it holds their values. An empty curve is 0 everywhere.
class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<CurveKey> keys);
    explicit AnimationCurve(std::vector<CurveKey> keys);

    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // An S-curve from (t0, v0) to (t1, v1) with flat ends.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

    // Adds a key in time order; returns its index.
    int AddKey(CurveKey key);
    const std::vector<CurveKey>& keys() const { return m_keys; }
    bool empty() const { return m_keys.empty(); }

    float Evaluate(float time) const;

private:
    std::vector<CurveKey> m_keys;  // sorted by time
};

}  // namespace keel::tween
