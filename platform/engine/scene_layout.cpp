// Scene layouts: parsing and checking, building hierarchies, dumping them.
#include "platform/engine/scene_layout.h"

#include <cxxabi.h>

#include <stdexcept>
#include <unordered_map>

#include "platform/engine/game_object.h"
#include "platform/engine/json_reader.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/scene.h"

namespace keel::engine {

using nlohmann::json;

namespace detail {
std::string TypeDisplayName(std::type_index type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    const std::string prefix = "keel::engine::";
    if (name.rfind(prefix, 0) == 0) name.erase(0, prefix.size());
    return name;
}
}  // namespace detail

namespace {

constexpr int MAX_DEPTH = 200;

struct LayoutError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A non-negative integer, whether parsed from text (unsigned) or made in memory (signed).
bool IsCount(const json& v) {
    return v.is_number_integer() && v.get<int64_t>() >= 0;
}

bool IsTransformName(std::string_view n) {
    return n == "Transform" || n == "RectTransform";
}

template <class V>
V ReadValue(const json& obj, const char* key, V fallback, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    struct NoRefs : LayoutReferences {
        std::string Check(const json&, std::type_index) const override {
            return "no references here";
        }
    } noRefs;
    std::string e = detail::FieldCodec<V>::Check(*it, noRefs);
    if (!e.empty()) throw LayoutError(where + ": '" + key + "': " + e);
    V v = fallback;
    struct NoBuild : BuildReferences {
        Object* Resolve(const json&) const override { return nullptr; }
    } noBuild;
    detail::FieldCodec<V>::Read(*it, v, noBuild);
    return v;
}

void CheckKeys(const json& obj, std::initializer_list<const char*> allowed,
               const std::string& where) {
    if (!obj.is_object()) throw LayoutError(where + ": expected an object, got " + obj.type_name());
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool known = false;
        for (const char* a : allowed) known = known || it.key() == a;
        if (!known) throw LayoutError(where + ": unknown key '" + it.key() + "'");
    }
}

class Parser final : public LayoutReferences {
public:
    void Node(const json& j, LayoutNode& out, const std::string& parentPath, int depth) {
        std::string where = "node " + std::to_string(m_nodes.size());
        if (depth > MAX_DEPTH)
            throw LayoutError(where + ": hierarchy deeper than " + std::to_string(MAX_DEPTH));
        CheckKeys(j, {"name", "active", "layer", "transform", "rect", "components", "children"},
                  where);
        out.name = ReadValue<std::string>(j, "name", out.name, where);
        std::string path = parentPath.empty() ? out.name : parentPath + "/" + out.name;
        where = "node '" + path + "'";
        m_nodes.push_back(&out);
        out.active = ReadValue<bool>(j, "active", true, where);
        out.layer = ReadValue<int32_t>(j, "layer", 0, where);
        if (auto t = j.find("transform"); t != j.end()) {
            std::string tw = where + " transform";
            CheckKeys(*t, {"position", "rotation", "euler", "scale"}, tw);
            out.hasPosition = t->contains("position");
            out.position = ReadValue<Vec3>(*t, "position", {}, tw);
            if (t->contains("rotation") && t->contains("euler"))
                throw LayoutError(tw + ": give 'rotation' or 'euler', not both");
            out.rotation = t->contains("euler")
                               ? Quat::Euler(ReadValue<Vec3>(*t, "euler", {}, tw))
                               : ReadValue<Quat>(*t, "rotation", {}, tw).Normalized();
            out.scale = ReadValue<Vec3>(*t, "scale", {1, 1, 1}, tw);
        }
        if (auto r = j.find("rect"); r != j.end()) {
            std::string rw = where + " rect";
            CheckKeys(*r, {"anchorMin", "anchorMax", "pivot", "sizeDelta", "anchoredPosition"}, rw);
            out.rect = true;
            out.anchorMin = ReadValue<Vec2>(*r, "anchorMin", out.anchorMin, rw);
            out.anchorMax = ReadValue<Vec2>(*r, "anchorMax", out.anchorMax, rw);
            out.pivot = ReadValue<Vec2>(*r, "pivot", out.pivot, rw);
            out.sizeDelta = ReadValue<Vec2>(*r, "sizeDelta", out.sizeDelta, rw);
            out.hasAnchoredPosition = r->contains("anchoredPosition");
            out.anchoredPosition = ReadValue<Vec3>(*r, "anchoredPosition", {}, rw);
        }
        if (auto c = j.find("components"); c != j.end()) {
            if (!c->is_array()) throw LayoutError(where + ": 'components': expected an array");
            out.components.resize(c->size());
            for (size_t i = 0; i < c->size(); ++i)
                ParseComponent(c->at(i), out.components[i], where);
        }
        if (auto c = j.find("children"); c != j.end()) {
            if (!c->is_array()) throw LayoutError(where + ": 'children': expected an array");
            out.children.resize(c->size());
            for (size_t i = 0; i < c->size(); ++i) Node(c->at(i), out.children[i], path, depth + 1);
        }
    }

    void ParseComponent(const json& j, LayoutComponent& out, const std::string& nodeWhere) {
        CheckKeys(j, {"type", "enabled", "fields"}, nodeWhere + " component");
        auto t = j.find("type");
        if (t == j.end() || !t->is_string())
            throw LayoutError(nodeWhere + ": a component without a 'type' name");
        std::string name = t->get<std::string>();
        if (IsTransformName(name))
            throw LayoutError(
                nodeWhere +
                ": the transform is given by 'transform' and 'rect', not as a component");
        out.type = ComponentRegistry::Instance().Find(name);
        if (!out.type) throw LayoutError(nodeWhere + ": unknown component type '" + name + "'");
        std::string where = nodeWhere + " component '" + name + "'";
        out.enabled = ReadValue<bool>(j, "enabled", true, where);
        if (auto f = j.find("fields"); f != j.end()) {
            if (!f->is_object()) throw LayoutError(where + ": 'fields': expected an object");
            out.fields.reserve(f->size());  // m_pending keeps pointers into it
            for (auto it = f->begin(); it != f->end(); ++it) {
                const FieldInfo* field = out.type->FindField(it.key());
                if (!field || !field->Has(Save))
                    throw LayoutError(where + ": unknown field '" + it.key() + "'");
                out.fields.emplace_back(field, it.value());
                m_pending.push_back({&out.fields.back(), where});
            }
        }
    }

    // After every node is known, so references may point anywhere in the hierarchy.
    void CheckFields() {
        for (auto& p : m_pending) {
            std::string e = p.field->first->Check(p.field->second, *this);
            if (!e.empty())
                throw LayoutError(p.where + " field '" + p.field->first->name() + "': " + e);
        }
    }

    std::string Check(const json& ref, std::type_index target) const override {
        if (!ref.is_object()) return detail::JsonTypeError(ref, "null or a reference object");
        if (ref.contains("external")) return "a reference outside the hierarchy can't be loaded";
        for (auto it = ref.begin(); it != ref.end(); ++it)
            if (it.key() != "node" && it.key() != "component" && it.key() != "index")
                return "unknown reference key '" + it.key() + "'";
        auto n = ref.find("node");
        if (n == ref.end() || !IsCount(*n) || n->get<uint64_t>() >= m_nodes.size())
            return "'node' must be a node number below " + std::to_string(m_nodes.size());
        const LayoutNode& node = *m_nodes[n->get<size_t>()];
        std::string want = detail::TypeDisplayName(target);
        auto c = ref.find("component");
        if (c == ref.end()) {
            if (ref.contains("index")) return "'index' without 'component'";
            return target == typeid(GameObject) ? "" : "expects a " + want + ", got a scene object";
        }
        if (!c->is_string()) return "'component' must be a type name";
        std::string name = c->get<std::string>();
        uint64_t index = 0;
        if (auto i = ref.find("index"); i != ref.end()) {
            if (!IsCount(*i)) return "'index' must be a non-negative number";
            index = i->get<uint64_t>();
        }
        if (IsTransformName(name)) {
            bool rect = name == "RectTransform";
            if (index != 0) return "a node has one transform";
            if (rect && !node.rect) return "node '" + node.name + "' has no RectTransform";
            bool fits = target == typeid(Component) || target == typeid(Transform) ||
                        (rect && target == typeid(RectTransform));
            return fits ? "" : "expects a " + want + ", got a " + name;
        }
        const ComponentType* type = ComponentRegistry::Instance().Find(name);
        if (!type) return "unknown component type '" + name + "'";
        uint64_t count = 0;
        for (const LayoutComponent& lc : node.components) count += lc.type == type ? 1 : 0;
        if (index >= count)
            return "node '" + node.name + "' has no component " + name + " #" +
                   std::to_string(index);
        return type->IsA(target) ? "" : "expects a " + want + ", got a " + name;
    }

    size_t nodeCount() const { return m_nodes.size(); }

private:
    struct Pending {
        const std::pair<const FieldInfo*, json>* field;
        std::string where;
    };
    std::vector<const LayoutNode*> m_nodes;  // depth first
    std::vector<Pending> m_pending;
};

// The objects of one build, depth first, for resolving references.
class Builder final : public BuildReferences {
public:
    GameObject* Node(const LayoutNode& n, GameObject* parent) {
        GameObject* go = GameObject::Create(
            n.name, n.rect ? GameObject::TransformKind::Rect : GameObject::TransformKind::Plain);
        if (parent)
            go->transform()->SetParent(parent->transform(), false);
        else
            go->SetActive(false);  // nothing wakes before the whole hierarchy is filled
        m_built.push_back({&n, go, {}});
        size_t self = m_built.size() - 1;
        go->setLayer(n.layer);
        Transform* t = go->transform();
        if (n.rect) {
            auto* rt = static_cast<RectTransform*>(t);
            rt->setAnchorMin(n.anchorMin);
            rt->setAnchorMax(n.anchorMax);
            rt->setPivot(n.pivot);
            rt->setSizeDelta(n.sizeDelta);
            if (n.hasAnchoredPosition)
                rt->setAnchoredPosition3D(n.anchoredPosition);
            else if (n.hasPosition)
                rt->setLocalPosition(n.position);
        } else {
            t->setLocalPosition(n.position);
        }
        t->setLocalRotation(n.rotation);
        t->setLocalScale(n.scale);
        for (const LayoutComponent& lc : n.components) {
            Component* c = lc.type->AddTo(*go);
            if (lc.type->isBehaviour()) static_cast<Behaviour*>(c)->setEnabled(lc.enabled);
            m_built[self].components.push_back(c);
        }
        for (const LayoutNode& child : n.children) Node(child, go);
        if (parent) go->SetActive(n.active);  // inside an inactive root: no callbacks yet
        return go;
    }

    void FillFields() {
        for (const Built& b : m_built)
            for (size_t i = 0; i < b.layout->components.size(); ++i)
                for (const auto& [field, value] : b.layout->components[i].fields)
                    field->Read(value, *b.components[i], *this);
    }

    Object* Resolve(const json& ref) const override {
        const Built& b = m_built[ref.at("node").get<size_t>()];
        auto c = ref.find("component");
        if (c == ref.end()) return b.object;
        std::string name = c->get<std::string>();
        if (IsTransformName(name)) return b.object->transform();
        size_t index = ref.contains("index") ? ref["index"].get<size_t>() : 0;
        for (size_t i = 0; i < b.layout->components.size(); ++i) {
            if (b.layout->components[i].type->name() != name) continue;
            if (index-- == 0) return b.components[i];
        }
        return nullptr;
    }

private:
    struct Built {
        const LayoutNode* layout;
        GameObject* object;
        std::vector<Component*> components;  // parallel to layout->components
    };
    std::vector<Built> m_built;
};

class Dumper final : public DumpReferences {
public:
    explicit Dumper(uint32_t flag) : m_flag(flag) {}

    // Gives every object of the hierarchy its reference, depth first.
    void Index(const GameObject& go) {
        json node = {{"node", m_count++}};
        m_names.emplace(&go, node);
        json t = node;
        t["component"] =
            dynamic_cast<const RectTransform*>(go.transform()) ? "RectTransform" : "Transform";
        m_names.emplace(go.transform(), t);
        std::unordered_map<const ComponentType*, uint32_t> seen;
        for (size_t i = 1; i < go.components().size(); ++i) {
            const Component* c = go.components()[i].get();
            const ComponentType* type = ComponentRegistry::Instance().TypeOf(*c);
            if (!type) continue;
            json ref = node;
            ref["component"] = type->name();
            if (uint32_t k = seen[type]++; k > 0) ref["index"] = k;
            m_names.emplace(c, ref);
        }
        for (const auto& child : go.children()) Index(*child);
    }

    json Node(const GameObject& go) const {
        json j;
        j["name"] = go.name();
        j["active"] = go.activeSelf();
        j["layer"] = go.layer();
        const Transform* t = go.transform();
        auto* rt = dynamic_cast<const RectTransform*>(t);
        json tj;
        if (!rt) tj["position"] = Floats(t->localPosition());
        tj["rotation"] = Floats(t->localRotation());
        tj["scale"] = Floats(t->localScale());
        j["transform"] = tj;
        if (rt) {
            j["rect"] = {{"anchorMin", Floats(rt->anchorMin())},
                         {"anchorMax", Floats(rt->anchorMax())},
                         {"pivot", Floats(rt->pivot())},
                         {"sizeDelta", Floats(rt->sizeDelta())},
                         {"anchoredPosition", Floats(rt->anchoredPosition3D())}};
        }
        json comps = json::array();
        for (size_t i = 1; i < go.components().size(); ++i) {
            const Component* c = go.components()[i].get();
            const ComponentType* type = ComponentRegistry::Instance().TypeOf(*c);
            if (!type) {
                comps.push_back({{"unregistered", detail::TypeDisplayName(typeid(*c))}});
                continue;
            }
            json cj = {{"type", type->name()}};
            if (type->isBehaviour()) cj["enabled"] = static_cast<const Behaviour*>(c)->enabled();
            json fields = json::object();
            for (const FieldInfo* f : type->fields())
                if (f->Has(m_flag)) fields[f->name()] = f->Write(*c, *this);
            cj["fields"] = std::move(fields);
            comps.push_back(std::move(cj));
        }
        j["components"] = std::move(comps);
        json children = json::array();
        for (const auto& child : go.children()) children.push_back(Node(*child));
        j["children"] = std::move(children);
        return j;
    }

    json Name(const Object& target) const override {
        auto it = m_names.find(&target);
        if (it != m_names.end()) return it->second;
        return {{"external", target.name()}, {"instanceID", target.GetInstanceID()}};
    }

private:
    template <class V>
    static json Floats(const V& v) {
        struct None : DumpReferences {
            json Name(const Object&) const override { return nullptr; }
        } none;
        return detail::FieldCodec<V>::Write(v, none);
    }

    uint32_t m_flag;
    uint32_t m_count = 0;
    std::unordered_map<const Object*, json> m_names;
};

}  // namespace

std::shared_ptr<const SceneLayout> SceneLayout::Parse(std::string_view text, std::string* error) {
    std::string why;
    std::optional<json> j = ReadJson(text, &why);
    if (!j) {
        if (error) *error = "not valid JSON: " + why;
        return nullptr;
    }
    return FromJson(*j, error);
}

std::shared_ptr<const SceneLayout> SceneLayout::FromJson(const json& layout, std::string* error) {
    auto result = std::make_shared<SceneLayout>();
    try {
        Parser parser;
        parser.Node(layout, result->m_root, "", 0);
        parser.CheckFields();
        result->m_nodeCount = parser.nodeCount();
    } catch (const std::exception& e) {  // LayoutError, or a json access error
        if (error) *error = e.what();
        return nullptr;
    }
    return result;
}

GameObject* SceneLayout::Build(Transform* parent, bool worldPositionStays,
                               std::string_view rootSuffix) const {
    Builder builder;
    GameObject* root = builder.Node(m_root, nullptr);
    root->setName(m_root.name + std::string(rootSuffix));
    builder.FillFields();
    if (parent) root->transform()->SetParent(parent, worldPositionStays);
    root->SetActive(m_root.active);
    return root;
}

json DumpHierarchy(const GameObject& go, uint32_t flag) {
    Dumper dumper(flag);
    dumper.Index(go);
    return dumper.Node(go);
}

json DumpScene(const Scene& scene, uint32_t flag) {
    json roots = json::array();
    for (const auto& root : scene.roots()) roots.push_back(DumpHierarchy(*root, flag));
    return roots;
}

}  // namespace keel::engine
