// ParticleSystem: play, stop and clear over a system and its descendants.
#include "platform/engine/effects.h"

namespace keel::engine {
namespace {

template <class F>
void Walk(GameObject& go, F& f) {
    for (ParticleSystem* ps : go.GetComponents<ParticleSystem>()) f(*ps);
    for (const auto& child : go.children()) Walk(*child, f);
}

}  // namespace

template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& f) {
    if (!withChildren || !gameObject()) {
        f(*this);
        return;
    }
    f(*this);
    for (ParticleSystem* other : gameObject()->GetComponents<ParticleSystem>())
        if (other != this) f(*other);
    for (const auto& child : gameObject()->children()) Walk(*child, f);
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) { ps.m_playing = true; });
}

void ParticleSystem::Stop(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) { ps.m_playing = false; });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) { ps.m_particleCount = 0; });
}

}  // namespace keel::engine
