#pragma once
// Components: the behaviour attached to scene objects.
//
// A Component belongs to exactly one GameObject, which owns it. A Behaviour adds the enabled flag;
// a ScriptComponent receives the frame-loop callbacks, runs routines and takes text messages.
//
//   struct Spinner : ScriptComponent {
//       void Update() override { transform()->Rotate({0, 90 * Time::deltaTime(), 0}); }
//   };
//   go->AddComponent<Spinner>();
//
// Callback order: Awake (when added to an active object, or on its first activation), OnEnable,
// Start (before the first FixedUpdate/Update, at the start of the next frame), Update, LateUpdate,
// FixedUpdate (fixed step), OnDisable, OnDestroy. Main thread only.

#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace keel::engine {

class Component : public Object {
public:
    GameObject* gameObject() const { return m_gameObject; }
    Transform* transform() const;

    // Another component of the same scene object.
    template <class T>
    T* GetComponent() const;

protected:
    Component() = default;

private:
    friend class GameObject;
    GameObject* m_gameObject = nullptr;  // the owner; set before Awake
};

class Behaviour : public Component {
public:
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    // Enabled, and its scene object active in the hierarchy.
    bool isActiveAndEnabled() const;

private:
    friend class GameObject;
    bool m_enabled = true;
};

class ScriptComponent : public Behaviour {
public:
    ~ScriptComponent() override;

    // Starts a routine on this component and runs it to its first wait. It ends with the component
    // (destroyed or its scene object deactivated), and with the object it runs for (see Routine).
    // Returns an empty handle, after logging, when the scene object is inactive, and an empty one
    // without running the routine when the object it runs for is gone.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(Coroutine routine);
    void StopAllCoroutines();

    // A text message addressed to a method by name (from the native side through the engine).
    // Return true when the method exists on this component.
    virtual bool ReceiveMessage(std::string_view method, const std::string& text);

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

    // Which of Update, LateUpdate and FixedUpdate type T declares (directly or through a base
    // below ScriptComponent); the frame loop calls only those.
    enum Callback : uint8_t { UPDATE = 1, LATE_UPDATE = 2, FIXED_UPDATE = 4, ALL_UPDATES = 7 };
    template <class T>
    static constexpr uint8_t CallbacksOf() {
        using Fn = void (ScriptComponent::*)();
        return (std::is_same_v<decltype(&T::Update), Fn> ? 0 : UPDATE) |
               (std::is_same_v<decltype(&T::LateUpdate), Fn> ? 0 : LATE_UPDATE) |
               (std::is_same_v<decltype(&T::FixedUpdate), Fn> ? 0 : FIXED_UPDATE);
    }

private:
    friend class Engine;
    friend class GameObject;
    friend class RoutineScheduler;
    friend class Behaviour;
    // Whether the frame loop calls its per-frame callbacks: started, and between its OnEnable and
    // OnDisable (which track "active and enabled"). Flags of its own, so the loop reads no other
    // object.
    bool Updating() const { return m_started && m_enabledNotified; }
    int32_t m_routineCount = 0;  // routines started on this component and not yet ended
    int32_t m_listIndex[4] = {-1, -1, -1, -1};  // places in the engine's behaviour lists
    uint8_t m_callbacks = ALL_UPDATES;
    bool m_awoken = false;
    bool m_started = false;
    bool m_enabledNotified = false;  // OnEnable delivered and OnDisable not yet
};

}  // namespace keel::engine

#include "platform/engine/game_object.h"

namespace keel::engine {
template <class T>
T* Component::GetComponent() const {
    return m_gameObject ? m_gameObject->GetComponent<T>() : nullptr;
}
}  // namespace keel::engine
