// Scene layouts: parsing and checking, building hierarchies, dumping them.
#include "platform/engine/scene_layout.h"

#include <cxxabi.h>

#include <stdexcept>
#include <unordered_map>

#include "platform/engine/asset_bundle.h"
#include "platform/engine/game_object.h"
#include "platform/engine/hierarchy_maker.h"
#include "platform/engine/json_reader.h"
#include "platform/engine/log.h"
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
constexpr const char* TRANSFORM_GROUPS[] = {"transform", "rect"};

struct LayoutError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A non-negative integer, whether parsed from text (unsigned) or made in memory (signed).
bool IsCount(const json& v) {
    return v.is_number_integer() && v.get<int64_t>() >= 0;
}

const ComponentType& RegisteredType(const char* name) {
    return *ComponentRegistry::Instance().Find(name);  // the engine registers its transforms
}

void CheckObject(const json& obj, const std::string& where) {
    if (!obj.is_object()) throw LayoutError(where + ": expected an object, got " + obj.type_name());
}

void CheckKeys(const json& obj, std::initializer_list<const char*> allowed,
               const std::string& where) {
    CheckObject(obj, where);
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
        out.name = Value<std::string>(j, "name", out.name, where);
        std::string path = parentPath.empty() ? out.name : parentPath + "/" + out.name;
        where = "node '" + path + "'";
        m_nodes.push_back(&out);
        out.active = Value<bool>(j, "active", true, where);
        out.layer = Value<int32_t>(j, "layer", 0, where);
        ParseTransform(j, out.transform, where);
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

    // The node's "transform" and "rect" objects hold the fields of its transform type.
    void ParseTransform(const json& node, LayoutComponent& out, const std::string& where) {
        out.type = &RegisteredType(node.contains("rect") ? "RectTransform" : "Transform");
        for (const char* group : TRANSFORM_GROUPS) {
            auto g = node.find(group);
            if (g == node.end()) continue;
            std::string gw = where + " " + group;
            CheckObject(*g, gw);
            for (auto it = g->begin(); it != g->end(); ++it) {
                const FieldInfo* field = out.type->FindField(it.key());
                if (!field || field->group() != group || !field->Has(Save | Load))
                    throw LayoutError(gw + ": unknown key '" + it.key() + "'");
            }
            if (g->contains("rotation") && g->contains("euler"))
                throw LayoutError(gw + ": give 'rotation' or 'euler', not both");
        }
        for (const FieldInfo* field : out.type->fields()) {
            auto g = node.find(field->group());
            if (!field->Has(Save | Load) || g == node.end()) continue;
            auto v = g->find(field->name());
            if (v == g->end()) continue;
            std::string e = field->Check(*v, *this);
            if (!e.empty())
                throw LayoutError(where + " " + field->group() + ": '" + field->name() + "': " + e);
            out.fields.emplace_back(field, *v);
        }
    }

    void ParseComponent(const json& j, LayoutComponent& out, const std::string& nodeWhere) {
        CheckKeys(j, {"type", "enabled", "fields"}, nodeWhere + " component");
        auto t = j.find("type");
        if (t == j.end() || !t->is_string())
            throw LayoutError(nodeWhere + ": a component without a 'type' name");
        std::string name = t->get<std::string>();
        out.type = ComponentRegistry::Instance().Find(name);
        if (out.type && out.type->isTransform())
            throw LayoutError(
                nodeWhere +
                ": the transform is given by 'transform' and 'rect', not as a component");
        if (!out.type) throw LayoutError(nodeWhere + ": unknown component type '" + name + "'");
        std::string where = nodeWhere + " component '" + name + "'";
        out.enabled = Value<bool>(j, "enabled", true, where);
        if (auto f = j.find("fields"); f != j.end()) {
            if (!f->is_object()) throw LayoutError(where + ": 'fields': expected an object");
            out.fields.reserve(f->size());  // m_pending keeps pointers into it
            for (auto it = f->begin(); it != f->end(); ++it) {
                const FieldInfo* field = out.type->FindField(it.key());
                if (!field || !field->Has(Save | Load))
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
        const ComponentType* type = ComponentRegistry::Instance().Find(name);
        if (!type) return "unknown component type '" + name + "'";
        if (type->isTransform()) {
            if (index != 0) return "a node has one transform";
            if (!node.transform.type->IsA(type->type()))
                return "node '" + node.name + "' has no " + name;
        } else {
            uint64_t count = 0;
            for (const LayoutComponent& lc : node.components) count += lc.type == type ? 1 : 0;
            if (index >= count)
                return "node '" + node.name + "' has no component " + name + " #" +
                       std::to_string(index);
        }
        return type->IsA(target) ? "" : "expects a " + want + ", got a " + name;
    }

    size_t nodeCount() const { return m_nodes.size(); }

private:
    // A node or component key read as a value of type V (fallback when absent).
    template <class V>
    V Value(const json& obj, const char* key, V fallback, const std::string& where) const {
        auto it = obj.find(key);
        if (it == obj.end()) return fallback;
        std::string e = detail::FieldCodec<V>::Check(*it, *this);
        if (!e.empty()) throw LayoutError(where + ": '" + key + "': " + e);
        return it->template get<V>();
    }

    struct Pending {
        const std::pair<const FieldInfo*, json>* field;
        std::string where;
    };
    std::vector<const LayoutNode*> m_nodes;  // depth first
    std::vector<Pending> m_pending;
};

// A layout as the tree the hierarchy maker walks.
struct LayoutTree {
    using Node = LayoutNode;
    using Part = LayoutComponent;
    static const std::string& Name(const Node& n) { return n.name; }
    static std::pair<const Part*, const ComponentType*> Transform(const Node& n) {
        return {&n.transform, n.transform.type};
    }
    static int32_t Layer(const Node& n) { return n.layer; }
    static bool Active(const Node& n) { return n.active; }
    template <class F>
    static void ForEachPart(const Node& n, F&& f) {
        for (const Part& p : n.components) f(p, *p.type, p.enabled);
    }
    template <class F>
    static void ForEachChild(const Node& n, F&& f) {
        for (const Node& child : n.children) f(child);
    }
};

// The objects of one build, depth first, for resolving references.
class Builder final : public BuildReferences {
public:
    GameObject* Make(const LayoutNode& root) { return m_maker.Make(root, nullptr); }

    void FillFields() const {
        for (const auto& node : m_maker.made())
            for (const auto& part : m_maker.parts(node))
                for (const auto& [field, value] : part.source->fields)
                    field->Read(value, *part.component, *this);
    }

    Object* Resolve(const json& ref) const override {
        const auto& node = m_maker.made()[ref.at("node").get<size_t>()];
        auto c = ref.find("component");
        if (c == ref.end()) return node.object;
        const ComponentType* type = ComponentRegistry::Instance().Find(c->get<std::string>());
        if (type->isTransform()) return node.object->transform();
        size_t index = ref.contains("index") ? ref["index"].get<size_t>() : 0;
        for (const auto& part : m_maker.parts(node))
            if (part.type == type && index-- == 0) return part.component;
        return nullptr;
    }

    Asset* LoadAsset(const std::string& path, AssetKind kind) const override {
        for (AssetBundle* bundle : AssetBundle::GetAllLoadedAssetBundles())
            if (Asset* asset = bundle->LoadAsset(path, kind)) return asset;
        Log::Warning("The asset '" + path + "' (" + AssetKindName(kind) +
                     ") a layout names is in no loaded AssetBundle");
        return nullptr;
    }

private:
    detail::HierarchyMaker<LayoutTree> m_maker;
};

class Dumper final : public DumpReferences {
public:
    explicit Dumper(uint32_t flag) : m_flag(flag) {}

    // Gives every object of the hierarchy its reference, depth first.
    void Index(const GameObject& go) {
        json node = {{"node", m_count++}};
        m_names.emplace(&go, node);
        std::unordered_map<const ComponentType*, uint32_t> seen;
        for (const auto& c : go.components()) {
            const ComponentType* type = ComponentRegistry::Instance().TypeOf(*c);
            if (!type) continue;
            json ref = node;
            ref["component"] = type->name();
            if (uint32_t k = seen[type]++; k > 0) ref["index"] = k;
            m_names.emplace(c.get(), ref);
        }
        for (const auto& child : go.children()) Index(*child);
    }

    json Node(const GameObject& go) const {
        json j;
        j["name"] = go.name();
        j["active"] = go.activeSelf();
        j["layer"] = go.layer();
        json comps = json::array();
        for (const auto& c : go.components()) {
            const Component& component = *c;
            const ComponentType* type = ComponentRegistry::Instance().TypeOf(component);
            if (!type) {
                comps.push_back({{"unregistered", detail::TypeDisplayName(typeid(component))}});
                continue;
            }
            if (type->isTransform()) {  // its fields sit in the node's "transform" and "rect"
                for (const FieldInfo* f : type->fields())
                    if (f->Has(m_flag)) j[f->group()][f->name()] = f->Write(*c, *this);
                continue;
            }
            json cj = {{"type", type->name()}};
            if (type->isBehaviour())
                cj["enabled"] = static_cast<const Behaviour*>(c.get())->enabled();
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
    GameObject* root = builder.Make(m_root);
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
