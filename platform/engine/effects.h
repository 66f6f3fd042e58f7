#pragma once
// ParticleSystem and TrailRenderer: stand-ins for effects. A particle system emits a burst on
// Play and a steady rate while playing; its particles fly out in random x-y directions, fall,
// fade and die after their lifetime (seeded per system: manual-clock runs repeat exactly).
//
//   ps->m_Burst = 12;  ps->Play();  // particleCount() 12; each frame moves and ages them
//   trail->AddPosition({0, 1, 0});  trail->Clear();
//
// Main thread only. Registered as "ParticleSystem" and "TrailRenderer"; renderers draw particles().

#include <random>
#include <vector>

#include "platform/engine/component_registry.h"
#include "platform/engine/math.h"

namespace keel::engine {

// One live particle, in its system's local space.
struct Particle {
    Vec3 position;
    float size = 1;
    Color color;
};

class ParticleSystem final : public ScriptComponent {
public:
    bool m_Loop = true;
    float m_Duration = 5;        // seconds of emission per cycle; without loop it stops then
    bool m_PlayOnAwake = false;  // plays (this system alone) when it wakes
    float m_Lifetime = 1;        // seconds a particle lives
    float m_Speed = 5;           // units a second at birth
    float m_Size = 1;
    Color m_Color;              // at birth
    float m_Rate = 10;          // particles a second while playing
    int m_Burst = 0;            // particles emitted at once by each Play
    int m_MaxParticles = 1000;  // emission beyond this many live particles is dropped
    float m_Gravity = 0;        // downward acceleration, units a second squared
    bool m_FadeOut = false;     // alpha falls to 0 over a particle's life

    // withChildren: also the particle systems of the scene object's descendants (inactive ones
    // included). Play starts a new cycle and emits the burst.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);  // no more emission; live particles live on
    // Removes every live particle (the system keeps playing if it was).
    void Clear(bool withChildren = true);
    // Emits count particles now, playing or not (up to the maximum).
    void Emit(int count);
    bool isPlaying() const { return m_playing; }
    int particleCount() const { return static_cast<int>(m_particles.size()); }
    // The live particles a renderer draws (points or quads of size, centred on position).
    const std::vector<Particle>& particles() const { return m_particles; }

    static void Reflect(FieldTable<ParticleSystem>& t);

    void Awake() override;
    void Update() override;

private:
    struct Motion {
        Vec3 velocity;
        float age = 0;
        Color birthColor;
    };
    template <class F>
    void ForEach(bool withChildren, F&& f);
    void Simulate(float dt);

    bool m_playing = false;
    float m_elapsed = 0;    // seconds into the current cycle
    float m_emitCarry = 0;  // fractional particles owed to the rate
    std::vector<Particle> m_particles;
    std::vector<Motion> m_motion;  // one per particle, same order
    std::minstd_rand m_random{12345};
};

class TrailRenderer final : public Behaviour {
public:
    float m_Time = 5;
    float m_StartWidth = 1;

    void AddPosition(Vec3 p) { m_positions.push_back(p); }
    void Clear() { m_positions.clear(); }
    int positionCount() const { return static_cast<int>(m_positions.size()); }

    static void Reflect(FieldTable<TrailRenderer>& t) {
        t.Field("time", &TrailRenderer::m_Time, Save | Clone | Dump);
        t.Field("startWidth", &TrailRenderer::m_StartWidth, Save | Clone | Dump);
    }

private:
    std::vector<Vec3> m_positions;
};

}  // namespace keel::engine
