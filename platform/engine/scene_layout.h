#pragma once
// SceneLayout: the JSON form of a scene-object hierarchy, as templates store it and as
// DumpHierarchy writes it. Parse validates a layout completely (keys, component type names,
// field names and values, references), so building from it cannot fail.
//
//   std::string error;
//   auto layout = SceneLayout::Parse(R"({"name": "Panel", "components": [{"type": "Collider"}]})",
//                                    &error);                     // nullptr + error when bad
//   GameObject* go = layout->Build(canvas->transform(), false);  // Awake after all fields are set
//   nlohmann::json j = DumpHierarchy(*go);
//
// A node: {"name", "active", "layer", "transform": {"position", "rotation" (x y z w) or "euler",
// "scale"}, "rect": {"anchorMin", "anchorMax", "pivot", "sizeDelta", "anchoredPosition"},
// "components": [{"type", "enabled", "fields": {...}}], "children": [...]}; every key optional
// but a component's "type". A reference is null or {"node": N} (N counts nodes depth first, the
// root 0), with "component": type name ("Transform"/"RectTransform" for the transform) and
// "index" (among that node's components of that type, default 0) for a component.
// Parse and the layout are any-thread (no engine objects); Build and DumpHierarchy main thread.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/component_registry.h"

namespace keel::engine {

struct LayoutComponent {
    const ComponentType* type = nullptr;
    bool enabled = true;
    std::vector<std::pair<const FieldInfo*, nlohmann::json>> fields;  // checked values
};

struct LayoutNode {
    std::string name = "GameObject";
    bool active = true;
    int32_t layer = 0;
    // A Transform, or a RectTransform when the node has "rect"; its fields in the order a
    // build applies them.
    LayoutComponent transform;
    std::vector<LayoutComponent> components;
    std::vector<LayoutNode> children;
};

class SceneLayout {
public:
    // nullptr, with *error saying what and where (e.g. "node 'Root/Icon': unknown component type
    // 'Mover'"), when the text is not a valid layout.
    static std::shared_ptr<const SceneLayout> Parse(std::string_view text, std::string* error);
    static std::shared_ptr<const SceneLayout> FromJson(const nlohmann::json& layout,
                                                       std::string* error);

    const LayoutNode& root() const { return m_root; }
    size_t nodeCount() const { return m_nodeCount; }

    // Makes the hierarchy as a root of the active scene, then puts it under parent (if any).
    // worldPositionStays: the root's layout values are world values. Components are made
    // with every field set before any of them wakes; rootSuffix is appended to the root's name
    // before then too.
    GameObject* Build(Transform* parent = nullptr, bool worldPositionStays = false,
                      std::string_view rootSuffix = {}) const;

private:
    LayoutNode m_root;
    size_t m_nodeCount = 0;
};

// The layout of go's hierarchy with the fields that carry flag (Dump for inspection, Save for a
// layout that Parse accepts). References outside the hierarchy are written as
// {"external": name, "instanceID": id}, which Parse rejects.
nlohmann::json DumpHierarchy(const GameObject& go, uint32_t flag = Dump);
// Every root of the scene, in order.
nlohmann::json DumpScene(const Scene& scene, uint32_t flag = Dump);

}  // namespace keel::engine
