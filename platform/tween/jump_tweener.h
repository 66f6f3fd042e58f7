#pragma once
// JumpTweener: moves a position to its end while hopping along y.
//
//   auto j = JumpTweener::Make(get, set, {5, 0, 0}, 2.0f, 3, 1.0f, false);
//
// Each hop is a parabola `jumpPower` high over an equal share of the eased progress; the last
// frame lands exactly on the end. Main thread only.

#include <memory>

#include "platform/tween/tweens.h"

namespace keel::tween {

class JumpTweener final : public Tweener {
public:
    static std::shared_ptr<JumpTweener> Make(Getter<engine::Vec3> getter,
                                             Setter<engine::Vec3> setter, engine::Vec3 end,
                                             float jumpPower, int numJumps, float duration,
                                             bool snapping);

protected:
    void Begin() override;
    void RenderLoop(int loop, float u) override;
    void ReleaseCallables() override;

private:
    JumpTweener() = default;
    Getter<engine::Vec3> m_getter;
    Setter<engine::Vec3> m_setter;
    engine::Vec3 m_endGiven, m_start, m_end;
    float m_power = 0;
    int m_jumps = 1;
};

}  // namespace keel::tween
