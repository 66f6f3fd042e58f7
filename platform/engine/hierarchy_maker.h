#pragma once
// HierarchyMaker: the one walk that makes a hierarchy of scene objects from a tree of node
// descriptions, shared by building a layout and by copying a live hierarchy. It makes every
// object and component, parented and inactive-rooted so that nothing wakes; the caller then
// sets the fields of what was made (made(), depth first) and activates the root.
//
//   detail::HierarchyMaker<LayoutTree> maker;
//   GameObject* root = maker.Make(layout.root(), nullptr);
//   for (const auto& node : maker.made())       // node.source, node.object
//       for (const auto& part : maker.parts(node)) ...  // part.source, part.type, part.component
//
// A Tree names its Node and Part (a component description) types and has the static functions
// Name, Transform (the part and type of a node's transform), Layer, Active,
// ForEachPart(node, f(part, type, enabled)) and ForEachChild(node, f(child)). Internal to the
// engine; main thread only.

#include <span>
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
        size_t firstPart;  // its parts in parts(): the transform, then the components
        size_t partCount;
    };

    // The copy of n under parent; without a parent, an inactive root.
    GameObject* Make(const Node& n, GameObject* parent) {
        static const ComponentType* const RECT =
            ComponentRegistry::Instance().Find(typeid(RectTransform));
        auto [transformPart, transformType] = Tree::Transform(n);
        GameObject* go = GameObject::Create(
            std::string(Tree::Name(n)), transformType == RECT ? GameObject::TransformKind::Rect
                                                              : GameObject::TransformKind::Plain);
        if (parent)
            go->transform()->SetParent(parent->transform(), false);
        else
            go->SetActive(false);  // nothing wakes before the whole hierarchy is filled
        go->setLayer(Tree::Layer(n));
        size_t self = m_made.size();
        m_made.push_back({&n, go, m_parts.size(), 1});
        m_parts.push_back({transformPart, transformType, go->transform()});
        Tree::ForEachPart(n, [&](const Part& part, const ComponentType& type, bool enabled) {
            Component* c = type.AddTo(*go);
            if (type.isBehaviour()) static_cast<Behaviour*>(c)->setEnabled(enabled);
            m_parts.push_back({&part, &type, c});
            ++m_made[self].partCount;
        });
        Tree::ForEachChild(n, [&](const Node& child) { Make(child, go); });
        if (parent) go->SetActive(Tree::Active(n));  // inside an inactive root: no callbacks yet
        return go;
    }

    const std::vector<MadeNode>& made() const { return m_made; }
    std::span<const MadePart> parts(const MadeNode& node) const {
        return std::span<const MadePart>(m_parts).subspan(node.firstPart, node.partCount);
    }

private:
    std::vector<MadeNode> m_made;  // depth first
    std::vector<MadePart> m_parts;
};

}  // namespace keel::engine::detail
