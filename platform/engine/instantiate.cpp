// Instantiate: building from templates and copying live hierarchies through the registry.
#include "platform/engine/instantiate.h"

#include <unordered_map>
#include <vector>

#include "platform/engine/game_object_template.h"
#include "platform/engine/log.h"
#include "platform/engine/rect_transform.h"

namespace keel::engine {
namespace {

constexpr const char* CLONE_SUFFIX = "(Clone)";

void CopyLocalPose(const Transform& from, Transform& to) {
    auto* fromRect = dynamic_cast<const RectTransform*>(&from);
    auto* toRect = dynamic_cast<RectTransform*>(&to);
    if (fromRect && toRect) {
        toRect->setAnchorMin(fromRect->anchorMin());
        toRect->setAnchorMax(fromRect->anchorMax());
        toRect->setPivot(fromRect->pivot());
        toRect->setSizeDelta(fromRect->sizeDelta());
        toRect->setAnchoredPosition3D(fromRect->anchoredPosition3D());
    } else {
        to.setLocalPosition(from.localPosition());
    }
    to.setLocalRotation(from.localRotation());
    to.setLocalScale(from.localScale());
}

class Cloner final : public CloneReferences {
public:
    GameObject* Node(const GameObject& src, GameObject* parent) {
        bool rect = dynamic_cast<const RectTransform*>(src.transform()) != nullptr;
        GameObject* go = GameObject::Create(
            src.name(), rect ? GameObject::TransformKind::Rect : GameObject::TransformKind::Plain);
        if (parent)
            go->transform()->SetParent(parent->transform(), false);
        else
            go->SetActive(false);  // nothing wakes before the whole copy is filled
        m_map.emplace(&src, go);
        m_map.emplace(src.transform(), go->transform());
        go->setLayer(src.layer());
        CopyLocalPose(*src.transform(), *go->transform());
        for (size_t i = 1; i < src.components().size(); ++i) {  // 0 is the transform
            const Component* c = src.components()[i].get();
            const ComponentType* type = ComponentRegistry::Instance().TypeOf(*c);
            if (!type) {
                Log::Error("Instantiate: the component " + detail::TypeDisplayName(typeid(*c)) +
                           " of '" + src.name() + "' is not registered and is not copied");
                continue;
            }
            Component* copy = type->AddTo(*go);
            if (type->isBehaviour())
                static_cast<Behaviour*>(copy)->setEnabled(
                    static_cast<const Behaviour*>(c)->enabled());
            m_map.emplace(c, copy);
            m_components.push_back({type, c, copy});
        }
        for (const auto& child : src.children()) Node(*child, go);
        if (parent) go->SetActive(src.activeSelf());  // inside an inactive root: no callbacks yet
        return go;
    }

    void FillFields() const {
        for (const Copied& c : m_components)
            for (const FieldInfo* f : c.type->fields())
                if (f->Has(Clone)) f->Copy(*c.source, *c.copy, *this);
    }

    Object* Map(Object* source) const override {
        auto it = m_map.find(source);
        return it == m_map.end() ? source : it->second;
    }

private:
    struct Copied {
        const ComponentType* type;
        const Component* source;
        Component* copy;
    };
    std::unordered_map<const Object*, Object*> m_map;
    std::vector<Copied> m_components;
};

}  // namespace

GameObject* Instantiate(const GameObjectTemplate& original, Transform* parent,
                        bool worldPositionStays) {
    return original.layout().Build(parent, worldPositionStays, CLONE_SUFFIX);
}

GameObject* Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    Cloner cloner;
    GameObject* root = cloner.Node(original, nullptr);
    cloner.FillFields();
    root->setName(original.name() + CLONE_SUFFIX);
    Transform* t = root->transform();
    if (!parent || worldPositionStays) {
        // At the scene root, local values are world values.
        t->setPosition(original.transform()->position());
        t->setRotation(original.transform()->rotation());
        t->setLocalScale(original.transform()->lossyScale());
    }
    if (parent) t->SetParent(parent, worldPositionStays);
    root->SetActive(original.activeSelf());
    return root;
}

GameObject* Instantiate(const Object* original, Transform* parent, bool worldPositionStays) {
    if (auto* tpl = dynamic_cast<const GameObjectTemplate*>(original))
        return Instantiate(*tpl, parent, worldPositionStays);
    if (auto* go = dynamic_cast<const GameObject*>(original))
        return Instantiate(*go, parent, worldPositionStays);
    return nullptr;
}

}  // namespace keel::engine
