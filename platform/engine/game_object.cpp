// GameObject: components, activation and the hierarchy it owns.
#include "platform/engine/game_object.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/guarded_call.h"
#include "platform/engine/hierarchy_version.h"
#include "platform/engine/log.h"
#include "platform/engine/rect_transform.h"

namespace keel::engine {

using detail::Guarded;
namespace {

GameObject* FindIn(const std::vector<std::unique_ptr<GameObject>>& list, std::string_view name) {
    for (const auto& go : list) {
        if (!go->activeInHierarchy() || go->destroying()) continue;
        if (go->name() == name) return go.get();
        if (GameObject* found = FindIn(go->children(), name)) return found;
    }
    return nullptr;
}

// The notification loops below call out to components, which may destroy objects at once and add
// or remove components and children. Each loop stops when its own object is gone, and starts over
// when the list it walks changed under it: what was already notified is skipped by its flags.
template <class T>
bool Moved(const std::vector<std::unique_ptr<T>>& list, size_t i, const void* expected) {
    return i >= list.size() || list[i].get() != expected;
}

}  // namespace

GameObject::GameObject(std::string name, TransformKind kind) : Object(std::move(name)) {
    std::unique_ptr<Transform> t;
    if (kind == TransformKind::Rect)
        t = std::make_unique<RectTransform>();
    else
        t = std::make_unique<Transform>();
    m_transform = t.get();
    t->m_gameObject = this;
    t->setName(this->name());
    m_components.push_back(std::move(t));
}

GameObject::~GameObject() {
    m_children.clear();  // children first, then own components (the transform last)
    while (!m_components.empty()) m_components.pop_back();
}

GameObject* GameObject::Create(std::string name, TransformKind kind) {
    Engine* engine = Engine::Current();
    if (!engine) {
        Log::Error("GameObject::Create(" + name + "): no engine is running");
        return nullptr;
    }
    std::unique_ptr<GameObject> go(new GameObject(std::move(name), kind));
    GameObject* raw = go.get();
    raw->AttachTo(nullptr, std::move(go), SIZE_MAX, &engine->activeScene());
    return raw;
}

GameObject* GameObject::Find(std::string_view name) {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    if (GameObject* go = FindIn(engine->activeScene().roots(), name)) return go;
    return FindIn(engine->persistentScene().roots(), name);
}

Scene* GameObject::scene() const {
    const GameObject* go = this;
    while (go->m_parent) go = go->m_parent;
    return go->m_scene;
}

void GameObject::SetCallbacks(ScriptComponent* behaviour, uint8_t callbacks) {
    behaviour->m_callbacks = callbacks;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    detail::HierarchyChanged();
    Component* c = component.get();
    c->m_gameObject = this;
    c->setName(name());
    m_components.push_back(std::move(component));
    auto* b = dynamic_cast<ScriptComponent*>(c);
    if (!b) return;
    Engine::Current()->RegisterBehaviour(b);
    if (!m_activeInHierarchy) return;  // Awake waits for the first activation
    Handle<ScriptComponent> alive = b;
    b->m_awoken = true;
    Guarded(b, "Awake", [b] { b->Awake(); });
    if (alive && b->enabled() && m_activeInHierarchy && !b->m_enabledNotified) {
        b->m_enabledNotified = true;
        Guarded(b, "OnEnable", [b] { b->OnEnable(); });
    }
}

void GameObject::RemoveComponent(Component* component) {
    auto it = std::find_if(m_components.begin(), m_components.end(),
                           [component](auto& p) { return p.get() == component; });
    if (it == m_components.end()) return;
    detail::HierarchyChanged();
    std::unique_ptr<Component> owned = std::move(*it);
    m_components.erase(it);
    owned.reset();
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    detail::HierarchyChanged();
    m_activeSelf = active;
    RefreshActive(m_parent ? m_parent->m_activeInHierarchy : true);
}

void GameObject::RefreshActive(bool parentActive) {
    Handle<GameObject> alive = this;
    bool now = parentActive && m_activeSelf;
    if (now != m_activeInHierarchy) {
        m_activeInHierarchy = now;
        if (now)
            NotifyActivated();
        else
            NotifyDeactivated();
        if (!alive) return;
    }
    for (size_t i = 0; i < m_children.size(); ++i) {
        GameObject* child = m_children[i].get();
        child->RefreshActive(m_activeInHierarchy);
        if (!alive) return;
        if (Moved(m_children, i, child)) i = SIZE_MAX;  // from the first child again
    }
}

void GameObject::NotifyActivated() {
    Handle<GameObject> alive = this;
    // Index 0 is the transform, so restarting at 0 misses no behaviour.
    for (size_t i = 0; i < m_components.size() && m_activeInHierarchy; ++i) {
        auto* b = dynamic_cast<ScriptComponent*>(m_components[i].get());
        if (!b) continue;
        if (!b->m_awoken) {
            b->m_awoken = true;
            Guarded(b, "Awake", [b] { b->Awake(); });
            if (!alive) return;
        }
        if (!Moved(m_components, i, b) && b->enabled() && !b->m_enabledNotified &&
            m_activeInHierarchy) {
            b->m_enabledNotified = true;
            Guarded(b, "OnEnable", [b] { b->OnEnable(); });
            if (!alive) return;
        }
        if (Moved(m_components, i, b)) i = 0;
    }
}

void GameObject::NotifyDeactivated() {
    Handle<GameObject> alive = this;
    for (size_t i = 0; i < m_components.size(); ++i) {
        auto* b = dynamic_cast<ScriptComponent*>(m_components[i].get());
        if (!b) continue;
        b->StopAllCoroutines();
        if (b->m_enabledNotified) {
            b->m_enabledNotified = false;
            Guarded(b, "OnDisable", [b] { b->OnDisable(); });
            if (!alive) return;
            if (Moved(m_components, i, b)) i = 0;
        }
    }
}

void GameObject::NotifyDestroy() {
    Handle<GameObject> alive = this;
    m_destroying = true;
    NotifyDeactivated();  // also when a callback destroyed it while it was being deactivated
    if (!alive) return;
    for (size_t i = 0; i < m_components.size(); ++i) {
        auto* b = dynamic_cast<ScriptComponent*>(m_components[i].get());
        if (!b) continue;
        b->StopAllCoroutines();
        if (b->m_awoken) {
            b->m_awoken = false;  // OnDestroy once
            Guarded(b, "OnDestroy", [b] { b->OnDestroy(); });
            if (!alive) return;
            if (Moved(m_components, i, b)) i = 0;
        }
    }
    // A child already being destroyed is notified again: its callbacks may have destroyed this
    // object before it reached its own children, and its flags skip what it already did.
    for (size_t i = 0; i < m_children.size(); ++i) {
        GameObject* child = m_children[i].get();
        child->NotifyDestroy();
        if (!alive) return;
        if (Moved(m_children, i, child)) i = SIZE_MAX;
    }
}

std::unique_ptr<GameObject> GameObject::DetachFromParent() {
    std::vector<std::unique_ptr<GameObject>>* list =
        m_parent ? &m_parent->m_children : (m_scene ? &m_scene->m_roots : nullptr);
    if (!list) return nullptr;
    // From the back: objects just made (Instantiate parents each new node) are found at once.
    auto rit = std::find_if(list->rbegin(), list->rend(), [this](auto& p) { return p.get() == this; });
    if (rit == list->rend()) return nullptr;
    detail::HierarchyChanged();
    auto it = std::next(rit).base();
    std::unique_ptr<GameObject> self = std::move(*it);
    list->erase(it);
    m_parent = nullptr;
    m_scene = nullptr;
    return self;
}

void GameObject::AttachTo(GameObject* parent, std::unique_ptr<GameObject> self, size_t index,
                          Scene* rootScene) {
    if (!self) return;
    detail::HierarchyChanged();
    std::vector<std::unique_ptr<GameObject>>* list;
    if (parent) {
        m_parent = parent;
        m_scene = nullptr;
        list = &parent->m_children;
    } else {
        m_scene = rootScene ? rootScene : &Engine::Current()->activeScene();
        list = &m_scene->m_roots;
    }
    index = std::min(index, list->size());
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
    RefreshActive(parent ? parent->m_activeInHierarchy : true);
}

}  // namespace keel::engine
