// GameObject: components, activation and the hierarchy it owns.
#include "platform/engine/game_object.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/rect_transform.h"

namespace keel::engine {
namespace {

template <class F>
void Guarded(MonoBehaviour* b, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Exception(std::string(what) + " of " + b->name() + ": " + e.what());
    }
}

GameObject* FindIn(const std::vector<std::unique_ptr<GameObject>>& list, std::string_view name) {
    for (const auto& go : list) {
        if (!go->activeInHierarchy() || go->destroying()) continue;
        if (go->name() == name) return go.get();
        if (GameObject* found = FindIn(go->children(), name)) return found;
    }
    return nullptr;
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

void GameObject::SetCallbacks(MonoBehaviour* behaviour, uint8_t callbacks) {
    behaviour->m_callbacks = callbacks;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->m_gameObject = this;
    c->setName(name());
    m_components.push_back(std::move(component));
    auto* b = dynamic_cast<MonoBehaviour*>(c);
    if (!b) return;
    Engine::Current()->RegisterBehaviour(b);
    if (!m_activeInHierarchy) return;  // Awake waits for the first activation
    Handle<MonoBehaviour> alive = b;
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
    std::unique_ptr<Component> owned = std::move(*it);
    m_components.erase(it);
    owned.reset();
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    RefreshActive(m_parent ? m_parent->m_activeInHierarchy : true);
}

void GameObject::RefreshActive(bool parentActive) {
    bool now = parentActive && m_activeSelf;
    if (now != m_activeInHierarchy) {
        m_activeInHierarchy = now;
        if (now)
            NotifyActivated();
        else
            NotifyDeactivated();
    }
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->RefreshActive(m_activeInHierarchy);
}

void GameObject::NotifyActivated() {
    for (size_t i = 0; i < m_components.size() && m_activeInHierarchy; ++i) {
        auto* b = dynamic_cast<MonoBehaviour*>(m_components[i].get());
        if (!b) continue;
        if (!b->m_awoken) {
            b->m_awoken = true;
            Guarded(b, "Awake", [b] { b->Awake(); });
        }
        if (i < m_components.size() && m_components[i].get() == b && b->enabled() &&
            !b->m_enabledNotified && m_activeInHierarchy) {
            b->m_enabledNotified = true;
            Guarded(b, "OnEnable", [b] { b->OnEnable(); });
        }
    }
}

void GameObject::NotifyDeactivated() {
    for (size_t i = 0; i < m_components.size(); ++i) {
        auto* b = dynamic_cast<MonoBehaviour*>(m_components[i].get());
        if (!b) continue;
        b->StopAllCoroutines();
        if (b->m_enabledNotified) {
            b->m_enabledNotified = false;
            Guarded(b, "OnDisable", [b] { b->OnDisable(); });
        }
    }
}

void GameObject::NotifyDestroy() {
    m_destroying = true;
    if (m_activeInHierarchy) NotifyDeactivated();
    for (size_t i = 0; i < m_components.size(); ++i) {
        auto* b = dynamic_cast<MonoBehaviour*>(m_components[i].get());
        if (!b) continue;
        b->StopAllCoroutines();
        if (b->m_awoken) {
            b->m_awoken = false;  // OnDestroy once
            Guarded(b, "OnDestroy", [b] { b->OnDestroy(); });
        }
    }
    for (size_t i = 0; i < m_children.size(); ++i)
        if (!m_children[i]->m_destroying) m_children[i]->NotifyDestroy();
}

std::unique_ptr<GameObject> GameObject::DetachFromParent() {
    std::vector<std::unique_ptr<GameObject>>* list =
        m_parent ? &m_parent->m_children : (m_scene ? &m_scene->m_roots : nullptr);
    if (!list) return nullptr;
    // From the back: objects just made (Instantiate parents each new node) are found at once.
    auto rit = std::find_if(list->rbegin(), list->rend(), [this](auto& p) { return p.get() == this; });
    if (rit == list->rend()) return nullptr;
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
