#pragma once
// VibrationTweener: shakes and punches, a value moved through a row of offsets from its start
// and back to it.
//
//   auto s = VibrationTweener::Shake(get, set, 0.5f, {100, 100, 0}, 10, 90, false, true);
//   auto p = VibrationTweener::Punch(get, set, {0, 20, 0}, 0.5f, 10, 1.0f);
//
// The offsets are worked out when the tween begins; a shake draws its directions from a
// random sequence seeded per tween (TweenDriver hands out seeds in order, so a run on the
// manual clock repeats exactly; SetSeed fixes one). Linear ease unless set. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/tween/tweens.h"

namespace keel::tween {

class VibrationTweener final : public Tweener {
public:
    static std::shared_ptr<VibrationTweener> Shake(Getter<engine::Vec3> getter,
                                                   Setter<engine::Vec3> setter, float duration,
                                                   engine::Vec3 strength, int vibrato,
                                                   float randomness, bool snapping,
                                                   bool fadeOut);
    static std::shared_ptr<VibrationTweener> Punch(Getter<engine::Vec3> getter,
                                                   Setter<engine::Vec3> setter,
                                                   engine::Vec3 punch, float duration,
                                                   int vibrato, float elasticity);

    VibrationTweener& SetSeed(uint32_t seed);
    uint32_t seed() const { return m_seed; }
    // The offsets from the start, in order (the last is zero); empty before the tween begins.
    const std::vector<engine::Vec3>& offsets() const { return m_offsets; }

protected:
    void Begin() override;
    void RenderLoop(int loop, float u) override;
    void ReleaseCallables() override;

private:
    enum class Kind : uint8_t { Shake, Punch };
    VibrationTweener() = default;
    static std::shared_ptr<VibrationTweener> Make(Kind kind, Getter<engine::Vec3> getter,
                                                  Setter<engine::Vec3> setter, float duration);
    void ShakeOffsets(int count);
    void PunchOffsets(int count);

    Kind m_kind = Kind::Shake;
    Getter<engine::Vec3> m_getter;
    Setter<engine::Vec3> m_setter;
    engine::Vec3 m_amount;  // shake strength or punch
    int m_vibrato = 10;
    float m_randomness = 90;  // shake: degrees
    float m_elasticity = 1;   // punch: 0..1
    bool m_fadeOut = true;
    uint32_t m_seed = 0;
    engine::Vec3 m_start;
    std::vector<engine::Vec3> m_offsets;
};

}  // namespace keel::tween
