#pragma once
// GameObject: a scene object with a name, a transform, components, an active flag and a layer.
//
//   GameObject* go = GameObject::Create("Player");     // a root of the active scene
//   auto* mover = go->AddComponent<Mover>(3.0f);
//   go->SetActive(false);                              // OnDisable on its behaviours
//   Engine::Destroy(go);                               // gone at the end of the frame
//
// Ownership: the scene owns root objects, a parent owns its children, an object owns its
// components. Pointers returned here are borrowed; keep a Handle<T> across frames.
// Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"

namespace keel::engine {

class Scene;
class ScriptComponent;

class GameObject final : public Object {
public:
    enum class TransformKind { Plain, Rect };

    // Makes a root object of the active scene (with a RectTransform when kind is Rect).
    static GameObject* Create(std::string name, TransformKind kind = TransformKind::Plain);
    // The first object active in the hierarchy with this name over every loaded scene
    // (depth first, roots in order), or nullptr.
    static GameObject* Find(std::string_view name);

    ~GameObject() override;

    Transform* transform() const { return m_transform; }
    Scene* scene() const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        if constexpr (std::is_base_of_v<ScriptComponent, T>) SetCallbacks(raw, T::template CallbacksOf<T>());
        Attach(std::move(component));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object's component or the first in its descendants (depth first).
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !m_activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (const auto& child : m_children)
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // Every T of this object and its descendants (depth first, this object's first); objects
    // inactive in the hierarchy only with includeInactive.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(includeInactive, out);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);

    int layer() const { return m_layer; }
    void setLayer(int layer) { m_layer = layer; }

    // Internal to the engine: hierarchy ownership, used by Transform and Scene.
    GameObject* parentObject() const { return m_parent; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return m_children; }
    std::unique_ptr<GameObject> DetachFromParent();
    // As a root (parent nullptr) it joins rootScene, or the active scene when that is nullptr.
    void AttachTo(GameObject* parent, std::unique_ptr<GameObject> self, size_t index,
                  Scene* rootScene = nullptr);
    bool destroying() const { return m_destroying; }

private:
    friend class Engine;
    friend class Scene;
    GameObject(std::string name, TransformKind kind);

    template <class T>
    void CollectInChildren(bool includeInactive, std::vector<T*>& out) const {
        if (!includeInactive && !m_activeInHierarchy) return;
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (const auto& child : m_children) child->CollectInChildren(includeInactive, out);
    }
    void Attach(std::unique_ptr<Component> component);
    static void SetCallbacks(ScriptComponent* behaviour, uint8_t callbacks);
    void RemoveComponent(Component* component);
    void RefreshActive(bool parentActive);  // recompute activeInHierarchy below, notifying
    void NotifyActivated();
    void NotifyDeactivated();
    void NotifyDestroy();

    Transform* m_transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_components;  // the transform is first
    GameObject* m_parent = nullptr;
    std::vector<std::unique_ptr<GameObject>> m_children;
    Scene* m_scene = nullptr;  // for roots; children take their root's
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    bool m_destroying = false;
    bool m_destroyPending = false;
};

}  // namespace keel::engine

#include "platform/engine/component.h"
#include "platform/engine/transform.h"
