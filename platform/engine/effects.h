#pragma once
// ParticleSystem and TrailRenderer: minimal stand-ins for effects. They keep the state the shell
// resets on recycled copies (playing, live particles, trail points); nothing is drawn.
//
//   ps->Emit(10);  ps->Clear();  ps->Play();    // particleCount() 0, isPlaying() true
//   trail->AddPosition({0, 1, 0});  trail->Clear();
//
// Registered with the component registry as "ParticleSystem" and "TrailRenderer". Main thread
// only.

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

class ParticleSystem final : public Component {
public:
    bool m_Loop = true;
    float m_Duration = 5;

    // withChildren: also the particle systems of the scene object's descendants.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);
    // Removes every live particle (the system keeps playing if it was).
    void Clear(bool withChildren = true);
    void Emit(int count) { m_particleCount += count > 0 ? count : 0; }
    bool isPlaying() const { return m_playing; }
    int particleCount() const { return m_particleCount; }
    // The live particles a renderer draws (points or quads of size, centred on position).
    const std::vector<Particle>& particles() const { return m_particles; }

    static void Reflect(FieldTable<ParticleSystem>& t) {
        t.Field("loop", &ParticleSystem::m_Loop, Save | Clone | Dump);
        t.Field("duration", &ParticleSystem::m_Duration, Save | Clone | Dump);
    }

private:
    template <class F>
    void ForEach(bool withChildren, F&& f);
    bool m_playing = false;
    int m_particleCount = 0;
    std::vector<Particle> m_particles;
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
