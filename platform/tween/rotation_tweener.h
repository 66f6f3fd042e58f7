#pragma once
// RotationTweener: a rotation tween to Euler angles that turns as its RotateMode says.
//
//   auto t = RotationTweener::Make(get, set, {0, 0, 720}, 1.0f, RotateMode::FastBeyond360);
//
// Fast goes the shortest way; FastBeyond360 interpolates the angles as numbers; the two
// "add" modes turn by the angles about the world or the object's own axes. Main thread only.

#include <memory>

#include "platform/tween/tweens.h"

namespace keel::tween {

class RotationTweener final : public Tweener {
public:
    static std::shared_ptr<RotationTweener> Make(Getter<engine::Quat> getter,
                                                 Setter<engine::Quat> setter,
                                                 engine::Vec3 endEuler, float duration,
                                                 RotateMode mode);

protected:
    void Begin() override;
    void RenderLoop(int loop, float u) override;
    void ReleaseCallables() override;

private:
    RotationTweener() = default;
    engine::Quat At(float e, int loop) const;

    Getter<engine::Quat> m_getter;
    Setter<engine::Quat> m_setter;
    engine::Vec3 m_endEuler;
    RotateMode m_mode = RotateMode::Fast;
    engine::Quat m_start, m_end;
    engine::Vec3 m_startEuler, m_turn;  // Euler modes: start angles and the full turn
};

}  // namespace keel::tween
