// ParticleSystem: play, stop and clear over a system and its descendants, emission and the
// per-frame simulation (move, fall, fade, age out).
#include "platform/engine/effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/time.h"

namespace keel::engine {

// Runs particle systems on two parallel vectors, one of what renderers draw and one of motion
// state, which must grow, shrink and reorder together. Play restarts the cycle and emits the
// burst; each Update then ages and moves live particles before emitting those due from the rate,
// so new particles first move on the next frame. Stopping ends only the emission part.
void ParticleSystem::Reflect(FieldTable<ParticleSystem>& t) {
    const uint32_t all = Save | Clone | Dump | Script;
    t.Field("loop", &ParticleSystem::m_Loop, all);
    t.Field("duration", &ParticleSystem::m_Duration, all);
    t.Field("playOnAwake", &ParticleSystem::m_PlayOnAwake, all);
    t.Field("lifetime", &ParticleSystem::m_Lifetime, all);
    t.Field("speed", &ParticleSystem::m_Speed, all);
    t.Field("size", &ParticleSystem::m_Size, all);
    t.Field("color", &ParticleSystem::m_Color, all);
    t.Field("rate", &ParticleSystem::m_Rate, all);
    t.Field("burst", &ParticleSystem::m_Burst, all);
    t.Field("maxParticles", &ParticleSystem::m_MaxParticles, all);
    t.Field("gravity", &ParticleSystem::m_Gravity, all);
    t.Field("fadeOut", &ParticleSystem::m_FadeOut, all);
}

template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& f) {
    if (!withChildren || !gameObject()) {
        f(*this);
        return;
    }
    for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) f(*ps);
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
        ps.m_playing = true;
        ps.m_elapsed = 0;
        ps.m_emitCarry = 0;
        ps.Emit(ps.m_Burst);
    });
}

void ParticleSystem::Stop(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) { ps.m_playing = false; });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
        ps.m_particles.clear();
        ps.m_motion.clear();
    });
}

void ParticleSystem::Emit(int count) {
    // With a maximum of 1000 and 995 live, a request for 12 yields 5. If the maximum was lowered
    // below the live count, this goes negative and the loop emits nothing.
    count = std::min(count, m_MaxParticles - particleCount());
    std::uniform_real_distribution<float> turn(0, 2 * std::numbers::pi_v<float>);
    for (int i = 0; i < count; ++i) {
        float angle = turn(m_random);
        m_particles.push_back({{}, m_Size, m_Color});
        m_motion.push_back({{std::cos(angle) * m_Speed, std::sin(angle) * m_Speed, 0}, 0, m_Color});
    }
}

void ParticleSystem::Awake() {
    if (m_PlayOnAwake) Play(false);
}

void ParticleSystem::Update() {
    Simulate(Time::deltaTime());
}

void ParticleSystem::Simulate(float dt) {
    // Age and move the live particles, dropping those whose life is over (order kept).
    size_t kept = 0;
    for (size_t i = 0; i < m_particles.size(); ++i) {
        Motion m = m_motion[i];
        m.age += dt;
        if (m.age >= m_Lifetime) continue;
        Particle p = m_particles[i];
        // Velocity changes before position, so this frame's gravity already counts in this frame's
        // move.
        m.velocity.y -= m_Gravity * dt;
        p.position = p.position + m.velocity * dt;
        // Computed from the birth alpha, since scaling the current alpha would compound each
        // frame. Birth alpha 0.8 at a quarter of the lifetime gives 0.6.
        if (m_FadeOut) p.color.a = m.birthColor.a * (1 - m.age / m_Lifetime);
        m_particles[kept] = p;
        m_motion[kept] = m;
        ++kept;
    }
    m_particles.resize(kept);
    m_motion.resize(kept);

    if (!m_playing) return;
    m_elapsed += dt;
    // The frame that reaches the duration emits nothing more.
    if (!m_Loop && m_elapsed >= m_Duration) {
        m_playing = false;
        return;
    }
    // The fraction carries over so low rates still emit: at rate 10 and dt 0.0625 the carry is
    // 0.625, then 1.25, which emits one and keeps 0.25. A negative rate counts as zero.
    m_emitCarry += std::max(m_Rate, 0.0f) * dt;
    auto due = static_cast<int>(m_emitCarry);
    m_emitCarry -= static_cast<float>(due);
    Emit(due);
}

}  // namespace keel::engine
