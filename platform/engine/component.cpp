// Components: enabling, routines and messages.
#include "platform/engine/component.h"

#include "platform/engine/engine.h"
#include "platform/engine/guarded_call.h"
#include "platform/engine/hierarchy_version.h"
#include "platform/engine/log.h"

namespace keel::engine {

Transform* Component::transform() const { return m_gameObject ? m_gameObject->transform() : nullptr; }

bool Behaviour::isActiveAndEnabled() const {
    return m_enabled && gameObject() && gameObject()->activeInHierarchy();
}

// The flag changes first, so the callbacks already see the new state. m_enabledNotified pairs
// them: OnDisable runs here only after an OnEnable was noted.
void Behaviour::setEnabled(bool on) {
    if (m_enabled == on) return;
    detail::HierarchyChanged();
    m_enabled = on;
    auto* b = dynamic_cast<ScriptComponent*>(this);
    // Plain behaviours, and scripts that are detached, inactive or not yet awoken, only get the
    // flag changed; no callback runs here.
    if (!b || !gameObject() || !gameObject()->activeInHierarchy() || !b->m_awoken) return;
    if (on && !b->m_enabledNotified) {
        // Set before the call, so an OnEnable that disables its own script still gets the matching
        // OnDisable.
        b->m_enabledNotified = true;
        detail::Guarded(b, "OnEnable", [b] { b->OnEnable(); });
    } else if (!on && b->m_enabledNotified) {
        b->m_enabledNotified = false;
        detail::Guarded(b, "OnDisable", [b] { b->OnDisable(); });
    }
}

// Routines and the engine's registration refer to this object, so both are dropped before it goes.
// Without a current engine there is nothing to undo.
ScriptComponent::~ScriptComponent() {
    if (Engine* engine = Engine::Current()) {
        engine->scheduler().StopAll(this);
        engine->UnregisterBehaviour(this);
    }
}

// Only the object's activity counts: a disabled script on an active object can still start
// routines. A refusal logs an error and returns an empty Coroutine.
Coroutine ScriptComponent::StartCoroutine(Routine routine) {
    if (!gameObject() || !gameObject()->activeInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the the game object '" +
                   (gameObject() ? gameObject()->name() : std::string()) + "' is inactive!");
        return {};
    }
    return Engine::Current()->scheduler().Start(routine.Release(), this);
}

void ScriptComponent::StopCoroutine(Coroutine routine) {
    Engine::Current()->scheduler().Stop(routine);
}

void ScriptComponent::StopAllCoroutines() {
    if (Engine* engine = Engine::Current()) engine->scheduler().StopAll(this);
}

bool ScriptComponent::ReceiveMessage(std::string_view, const std::string&) { return false; }

}  // namespace keel::engine
