// Rotation tweens to Euler angles in each rotate mode.
#include "platform/tween/rotation_tweener.h"

#include "platform/tween/value_math.h"

namespace keel::tween {

// Turns an object from the rotation it has when the tween begins to one given in Euler angles.
// Make only stores the request; Begin reads the start rotation and works out an end rotation or a
// full turn, depending on the mode. RenderLoop then changes loop time into eased progress, and At
// computes the rotation from those stored values alone, so rounding does not build up from frame
// to frame.
std::shared_ptr<RotationTweener> RotationTweener::Make(Getter<engine::Quat> getter,
                                                       Setter<engine::Quat> setter,
                                                       engine::Vec3 endEuler, float duration,
                                                       RotateMode mode) {
    std::shared_ptr<RotationTweener> t(new RotationTweener());
    t->m_getter = std::move(getter);
    t->m_setter = std::move(setter);
    t->m_endEuler = endEuler;
    t->m_mode = mode;
    // Zero, negative and NaN durations all become 0, which RenderLoop treats as already at the
    // end.
    t->m_duration = duration > 0 ? duration : 0;
    return t;
}

void RotationTweener::Begin() {
    m_start = m_getter ? m_getter() : engine::Quat{};
    m_startEuler = m_start.EulerAngles();
    switch (m_mode) {
        case RotateMode::Fast:
            m_end = relative() ? Add(m_start, engine::Quat::Euler(m_endEuler))
                               : engine::Quat::Euler(m_endEuler);
            break;
        case RotateMode::FastBeyond360:
            // Start and end are subtracted as plain numbers: from 90 to 720 degrees on an axis is
            // a turn of 630, not the short way round.
            m_turn = relative() ? m_endEuler : m_endEuler - m_startEuler;
            break;
        case RotateMode::WorldAxisAdd:
        case RotateMode::LocalAxisAdd:
            // In these modes the angles are a turn by definition, so the relative flag makes no
            // difference.
            m_turn = m_endEuler;
            break;
    }
}

engine::Quat RotationTweener::At(float e, int loop) const {
    // Incremental loops: each loop turns once more from where the last one ended.
    const float k = loopType() == LoopType::Incremental ? static_cast<float>(loop) : 0;
    switch (m_mode) {
        case RotateMode::Fast: {
            // The exact ends are returned without interpolation, so no rounding is left in the
            // final rotation.
            if (k == 0) return e == 1 ? m_end : e == 0 ? m_start : Lerp(m_start, m_end, e);
            const engine::Quat from = Advanced(m_start, m_end, loop);
            const engine::Quat to = Advanced(m_start, m_end, loop + 1);
            return e == 1 ? to : Lerp(from, to, e);
        }
        case RotateMode::FastBeyond360:
            return engine::Quat::Euler(m_startEuler + m_turn * (k + e));
        case RotateMode::WorldAxisAdd:
            // The turn on the left acts about the outer axes, on the right (below) about the
            // object's own. With k = 2 and e = 0.5 it is two and a half turns.
            return (engine::Quat::Euler(m_turn * (k + e)) * m_start).Normalized();
        case RotateMode::LocalAxisAdd:
            return (m_start * engine::Quat::Euler(m_turn * (k + e))).Normalized();
    }
    return m_start;
}

void RotationTweener::RenderLoop(int loop, float u) {
    if (!m_setter) return;
    float p = m_duration > 0 ? u / m_duration : 1;
    // Odd yoyo loops run backwards, so two loops end at the start rotation, also when the duration
    // is 0.
    if (loopType() == LoopType::Yoyo && loop % 2 == 1) p = 1 - p;
    m_setter(At(EaseAt(p), loop));
}

void RotationTweener::ReleaseCallables() {
    Tween::ReleaseCallables();
    m_getter = nullptr;
    m_setter = nullptr;
}

}  // namespace keel::tween
