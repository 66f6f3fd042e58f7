#pragma once
// HierarchyMaker: the one walk that makes a hierarchy of scene objects from a tree of node
// descriptions, shared by building a layout and by copying a live hierarchy. It makes every
// object and component, parented and inactive-rooted so that nothing wakes; the caller then
// sets the fields of what was made (made(), depth first) and activates the root.
//
//   detail::HierarchyMaker<LayoutTree> maker;
//   GameObject* root = maker.Make(layout.root(), nullptr);
//   for (const auto& node : maker.made()) ...   // node.source, node.object, node.components
//
// A Tree names its Node and Part (a component description) types and has the static functions
// Name, Transform (the part and type of a node's transform), Layer, Active,
// ForEachPart(node, f(part, type, enabled)) and ForEachChild(node, f(child)). Internal to the
// engine; main thread only.

#include <string>
#include <vector>

#include "platform/engine/component_registry.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"

namespace keel::engine::detail {

template <class Tree>
class HierarchyMaker {
public:
    using Node = typename Tree::Node;
    using Part = typename Tree::Part;

    struct MadePart {
        const Part* source;
        const ComponentType* type;
        Component* component;
    };
    struct MadeNode {
        const Node* source;
        GameObject* object;
        std::vector<MadePart> parts;  // the transform first, then the components
    };

    // The copy of n under parent; without a parent, an inactive root.
    GameObject* Make(const Node& n, GameObject* parent) {
        auto [transformPart, transformType] = Tree::Transform(n);
        GameObject* go = GameObject::Create(std::string(Tree::Name(n)),
                                            transformType->IsA(typeid(RectTransform))
                                                ? GameObject::TransformKind::Rect
                                                : GameObject::TransformKind::Plain);
        if (parent)
            go->transform()->SetParent(parent->transform(), false);
        else
            go->SetActive(false);  // nothing wakes before the whole hierarchy is filled
        go->setLayer(Tree::Layer(n));
        m_made.push_back({&n, go, {{transformPart, transformType, go->transform()}}});
        size_t self = m_made.size() - 1;
        Tree::ForEachPart(n, [&](const Part& part, const ComponentType& type, bool enabled) {
            Component* c = type.AddTo(*go);
            if (type.isBehaviour()) static_cast<Behaviour*>(c)->setEnabled(enabled);
            m_made[self].parts.push_back({&part, &type, c});
        });
        Tree::ForEachChild(n, [&](const Node& child) { Make(child, go); });
        if (parent) go->SetActive(Tree::Active(n));  // inside an inactive root: no callbacks yet
        return go;
    }

    const std::vector<MadeNode>& made() const { return m_made; }

private:
    std::vector<MadeNode> m_made;
};

}  // namespace keel::engine::detail
