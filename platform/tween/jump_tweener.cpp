// Jump tweens: straight travel plus parabolic hops.
#include "platform/tween/jump_tweener.h"

#include <algorithm>
#include <cmath>

#include "platform/tween/value_math.h"

namespace keel::tween {

// Moves a position along a line and adds hops to y. Make stores the request, raising the hop count
// to at least 1 and a negative duration to 0. Begin reads the start through the getter and fixes
// the end, which RenderLoop needs for each frame it writes through the setter.
std::shared_ptr<JumpTweener> JumpTweener::Make(Getter<engine::Vec3> getter,
                                               Setter<engine::Vec3> setter, engine::Vec3 end,
                                               float jumpPower, int numJumps, float duration,
                                               bool snapping) {
    std::shared_ptr<JumpTweener> t(new JumpTweener());
    t->m_getter = std::move(getter);
    t->m_setter = std::move(setter);
    t->m_endGiven = end;
    t->m_power = jumpPower;
    t->m_jumps = std::max(numJumps, 1);
    t->m_duration = duration > 0 ? duration : 0;
    t->SetSnapping(snapping);
    return t;
}

void JumpTweener::Begin() {
    m_start = m_getter ? m_getter() : engine::Vec3{};
    m_end = relative() ? m_start + m_endGiven : m_endGiven;
}

void JumpTweener::RenderLoop(int loop, float u) {
    if (!m_setter) return;
    // A zero duration goes straight to the end instead of dividing by zero.
    float p = m_duration > 0 ? u / m_duration : 1;
    if (loopType() == LoopType::Yoyo && loop % 2 == 1) p = 1 - p;
    const float e = EaseAt(p);
    engine::Vec3 from = m_start, to = m_end;
    if (loopType() == LoopType::Incremental && loop > 0) {
        // Using loop + 1 for the end makes each loop start where the one before it ended.
        from = Advanced(m_start, m_end, loop);
        to = Advanced(m_start, m_end, loop + 1);
    }
    // Writes the exact end, with no hop or snapping; eases that overshoot are held here too.
    if (e <= 0 || e >= 1) {
        m_setter(e >= 1 ? to : from);
        return;
    }
    engine::Vec3 value = Lerp(from, to, e);
    const float phase = e * static_cast<float>(m_jumps);
    const float f = phase - std::floor(phase);
    // 4f(1 - f) is 0 at both ends of a hop and 1 halfway. With 3 jumps, e = 0.5 gives phase 1.5
    // and f = 0.5, the full m_power.
    value.y += m_power * 4 * f * (1 - f);
    m_setter(snapping() ? Snap(value) : value);
}

void JumpTweener::ReleaseCallables() {
    Tween::ReleaseCallables();
    m_getter = nullptr;
    m_setter = nullptr;
}

}  // namespace keel::tween
