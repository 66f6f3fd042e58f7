// Shake and punch offsets, and moving through them.
#include "platform/tween/vibration_tweener.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/tween/tween_driver.h"
#include "platform/tween/value_math.h"

namespace keel::tween {
namespace {

// Moves a value through a row of offsets around its start, worked out once when the tween begins.
// Shake and Punch store their settings on a tweener from Make; Begin then reads the start value
// and fills m_offsets through ShakeOffsets or PunchOffsets, and RenderLoop interpolates between
// neighbouring offsets. Both rows close with a zero offset, which brings the value back to its
// start. Settings changed after Begin do not alter a row already built.
constexpr float PI = std::numbers::pi_v<float>;

// A small deterministic random source (splitmix32), the same on every platform.
class Random {
public:
    explicit Random(uint32_t seed) : m_state(seed) {}
    // The state steps by an odd constant, so it passes through all 2^32 values before repeating;
    // the shifts and multiplications scatter the bits. Unsigned wrap-around is part of the method.
    uint32_t Next() {
        uint32_t z = (m_state += 0x9E3779B9u);
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        return z ^ (z >> 16);
    }
    // Dropping 8 bits leaves 24, which a float holds exactly, so the largest result is 16777215 /
    // 16777216 and never rounds up to 1.
    float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }  // [0, 1)
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

private:
    uint32_t m_state;
};

engine::Vec3 Normalized(engine::Vec3 v) {
    const float len = v.Length();
    // A zero vector has no direction, so the x axis stands in and the division by zero is avoided.
    return len > 0 ? v * (1 / len) : engine::Vec3{1, 0, 0};
}

engine::Vec3 Cross(engine::Vec3 a, engine::Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Steps per second times the duration, at least `least`.
int StepCount(int vibrato, float duration, int least) {
    // A vibrato of 10 over 0.5 s gives 5 steps; over 0.04 s it rounds to 0 and `least` applies. A
    // negative vibrato counts as 0.
    return std::max(least, static_cast<int>(std::lround(std::max(vibrato, 0) * duration)));
}

}  // namespace

std::shared_ptr<VibrationTweener> VibrationTweener::Make(Kind kind, Getter<engine::Vec3> getter,
                                                         Setter<engine::Vec3> setter,
                                                         float duration) {
    std::shared_ptr<VibrationTweener> t(new VibrationTweener());
    t->m_kind = kind;
    t->m_getter = std::move(getter);
    t->m_setter = std::move(setter);
    t->m_duration = duration > 0 ? duration : 0;
    t->m_seed = TweenDriver::NextSeed();
    // Replaces the default ease, and runs before the caller gets the tween, so a later SetEase
    // still wins.
    t->SetEase(Ease::Linear);
    return t;
}

std::shared_ptr<VibrationTweener> VibrationTweener::Shake(Getter<engine::Vec3> getter,
                                                          Setter<engine::Vec3> setter,
                                                          float duration, engine::Vec3 strength,
                                                          int vibrato, float randomness,
                                                          bool snapping, bool fadeOut) {
    auto t = Make(Kind::Shake, std::move(getter), std::move(setter), duration);
    t->m_amount = strength;
    t->m_vibrato = vibrato;
    t->m_randomness = std::clamp(randomness, 0.0f, 180.0f);
    t->m_fadeOut = fadeOut;
    t->SetSnapping(snapping);
    return t;
}

std::shared_ptr<VibrationTweener> VibrationTweener::Punch(Getter<engine::Vec3> getter,
                                                          Setter<engine::Vec3> setter,
                                                          engine::Vec3 punch, float duration,
                                                          int vibrato, float elasticity) {
    auto t = Make(Kind::Punch, std::move(getter), std::move(setter), duration);
    t->m_amount = punch;
    t->m_vibrato = vibrato;
    t->m_elasticity = std::clamp(elasticity, 0.0f, 1.0f);
    return t;
}

// Call it before the tween begins: the seed is read only when ShakeOffsets builds the row.
VibrationTweener& VibrationTweener::SetSeed(uint32_t seed) {
    m_seed = seed;
    return *this;
}

void VibrationTweener::Begin() {
    m_start = m_getter ? m_getter() : engine::Vec3{};
    // Both builders append, so a second Begin without this would lengthen the old row.
    m_offsets.clear();
    if (m_kind == Kind::Shake) {
        // At least 2, so that ShakeOffsets makes one real move and its fade divides by count - 1
        // without reaching zero.
        ShakeOffsets(StepCount(m_vibrato, m_duration, 2));
    } else {
        PunchOffsets(StepCount(m_vibrato, m_duration, 1));
    }
}

void VibrationTweener::ShakeOffsets(int count) {
    // count moves; each heads roughly back the way the last came, up to `randomness` degrees
    // off; the last returns to the start.
    Random random(m_seed);
    const bool planar = m_amount.z == 0;
    const float spread = m_randomness * PI / 180;
    engine::Vec3 dir;
    // Drawn for the non-planar case too, where it goes unused; moving or dropping a draw changes
    // the shake a given seed produces.
    float angle = random.Range(0, 2 * PI);
    if (planar) {
        dir = {std::cos(angle), std::sin(angle), 0};
    } else {
        // Braced initialisers are evaluated left to right, so x, y and z take their draws in a
        // fixed order. Plain function arguments would not promise that.
        dir = Normalized({random.Range(-1, 1), random.Range(-1, 1), random.Range(-1, 1)});
    }
    for (int i = 0; i < count - 1; ++i) {
        if (i > 0) {
            if (planar) {
                // Half a turn back, give or take the spread: with 90 degrees of randomness the new
                // heading lies 90 to 270 degrees on from the last.
                angle += PI + random.Range(-spread, spread);
                dir = {std::cos(angle), std::sin(angle), 0};
            } else {
                // Turn the reversed direction by up to `spread` about a random perpendicular.
                const engine::Vec3 back = dir * -1;
                engine::Vec3 side = Cross(back, {random.Range(-1, 1), random.Range(-1, 1),
                                                 random.Range(-1, 1)});
                side = Normalized(side);
                const float turn = random.Range(0, spread);
                dir = Normalized(back * std::cos(turn) + side * std::sin(turn));
            }
        }
        // With a count of 5 the four moves fade by 1, 0.75, 0.5 and 0.25 before the closing zero.
        const float fade = m_fadeOut ? 1 - static_cast<float>(i) / static_cast<float>(count - 1) : 1;
        m_offsets.push_back(engine::Vec3::Scale(dir, m_amount) * fade);
    }
    m_offsets.push_back({});
}

void VibrationTweener::PunchOffsets(int count) {
    // Out to the punch, then swings back and forth, shrinking; the back swings reach
    // `elasticity` of the forward ones; the last returns to the start.
    for (int i = 0; i < count; ++i) {
        const float size = 1 - static_cast<float>(i) / static_cast<float>(count);
        // For a punch of 20, count 5 and elasticity 0.5, the swings are 20, -8, 12, -4, 4, then
        // the closing 0.
        m_offsets.push_back(m_amount * (i % 2 == 0 ? size : -m_elasticity * size));
    }
    m_offsets.push_back({});
}

void VibrationTweener::RenderLoop(int loop, float u) {
    if (!m_setter || m_offsets.empty()) return;
    float p = m_duration > 0 ? u / m_duration : 1;
    if (loopType() == LoopType::Yoyo && loop % 2 == 1) p = 1 - p;
    const float e = EaseAt(p);
    engine::Vec3 value = m_start;
    // At the ends, and where an ease overshoots them, the value is exactly the start, without
    // snapping.
    if (e > 0 && e < 1) {
        const float steps = e * static_cast<float>(m_offsets.size());
        // With offsets 20, -16, 12, -8, 4, 0 and e = 0.25, steps is 1.5: halfway from 20 to -16,
        // so 2. The min guards against steps rounding up to the size when e is just under 1.
        const size_t i = std::min(static_cast<size_t>(steps), m_offsets.size() - 1);
        const engine::Vec3 from = i == 0 ? engine::Vec3{} : m_offsets[i - 1];
        value = m_start + Lerp(from, m_offsets[i], steps - static_cast<float>(i));
        if (snapping()) value = Snap(value);
    }
    m_setter(value);
}

// Emptying the functions frees what they captured; RenderLoop checks for an empty setter and Begin
// for an empty getter.
void VibrationTweener::ReleaseCallables() {
    Tween::ReleaseCallables();
    m_getter = nullptr;
    m_setter = nullptr;
}

}  // namespace keel::tween
