// Instantiate: building from templates and copying live hierarchies through the registry.
#include "platform/engine/instantiate.h"

#include <unordered_map>
#include <vector>

#include "platform/engine/game_object_template.h"
#include "platform/engine/hierarchy_maker.h"
#include "platform/engine/log.h"
#include "platform/engine/rect_transform.h"

namespace keel::engine {
namespace {

constexpr const char* CLONE_SUFFIX = "(Clone)";

// A live hierarchy as the tree the hierarchy maker walks. Components of unregistered types
// are left out.
struct LiveTree {
    using Node = GameObject;
    using Part = Component;
    static const std::string& Name(const Node& n) { return n.name(); }
    static std::pair<const Part*, const ComponentType*> Transform(const Node& n) {
        static const ComponentType* const PLAIN =
            ComponentRegistry::Instance().Find(typeid(engine::Transform));
        static const ComponentType* const RECT =
            ComponentRegistry::Instance().Find(typeid(RectTransform));
        const engine::Transform* t = n.transform();
        return {t, dynamic_cast<const RectTransform*>(t) ? RECT : PLAIN};
    }
    static int32_t Layer(const Node& n) { return n.layer(); }
    static bool Active(const Node& n) { return n.activeSelf(); }
    template <class F>
    static void ForEachPart(const Node& n, F&& f) {
        for (size_t i = 1; i < n.components().size(); ++i) {  // 0 is the transform
            const Component* c = n.components()[i].get();
            const ComponentType* type = ComponentRegistry::Instance().TypeOf(*c);
            if (!type) {
                Log::Error("Instantiate: the component " + detail::TypeDisplayName(typeid(*c)) +
                           " of '" + n.name() + "' is not registered and is not copied");
                continue;
            }
            bool enabled = !type->isBehaviour() || static_cast<const Behaviour*>(c)->enabled();
            f(*c, *type, enabled);
        }
    }
    template <class F>
    static void ForEachChild(const Node& n, F&& f) {
        for (const auto& child : n.children()) f(*child);
    }
};

class Cloner final : public CloneReferences {
public:
    GameObject* Make(const GameObject& root) {
        GameObject* copy = m_maker.Make(root, nullptr);
        m_map.reserve(m_maker.made().size() * 3);
        for (const auto& node : m_maker.made()) {
            m_map.emplace(node.source, node.object);
            for (const auto& part : m_maker.parts(node)) m_map.emplace(part.source, part.component);
        }
        return copy;
    }

    void FillFields() const {
        for (const auto& node : m_maker.made())
            for (const auto& part : m_maker.parts(node))
                for (const FieldInfo* f : part.type->fields())
                    if (f->Has(Clone)) f->Copy(*part.source, *part.component, *this);
    }

    Object* Map(Object* source) const override {
        auto it = m_map.find(source);
        return it == m_map.end() ? source : it->second;
    }

private:
    detail::HierarchyMaker<LiveTree> m_maker;
    std::unordered_map<const Object*, Object*> m_map;
};

}  // namespace

GameObject* Instantiate(const GameObjectTemplate& original, Transform* parent,
                        bool worldPositionStays) {
    return original.layout().Build(parent, worldPositionStays, CLONE_SUFFIX);
}

GameObject* Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    Cloner cloner;
    GameObject* root = cloner.Make(original);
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
