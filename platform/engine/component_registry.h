#pragma once
// ComponentRegistry: one reflection table per component type, registered once by name, serving
// three jobs: building objects from template layouts (fields flagged Save), cloning on
// Instantiate (Clone) and dumping a hierarchy as JSON (Dump).
//
//   struct Mover : ScriptComponent {
//       float m_Speed = 1;
//       Handle<Transform> m_Target;   // a reference: remapped inside a cloned hierarchy
//       static void Reflect(FieldTable<Mover>& t) {
//           t.Field("speed", &Mover::m_Speed, Save | Clone | Dump);
//           t.Field("target", &Mover::m_Target, Save | Clone | Dump);
//       }
//   };
//   ComponentRegistry::Instance().Register<Mover>("Mover");
//
// Field types: bool, int32_t, float, std::string, Vec2, Vec3, Quat, Color, Handle<T> (T a scene
// object or component type) and std::vector of any of these. A derived type takes its
// registered base's fields with Base<B>(). Register on the main thread before loading
// templates; lookups may run on any thread (bundle workers validate layouts).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace keel::engine {

// Which consumers see a field.
enum FieldFlags : uint32_t { Save = 1u, Clone = 2u, Dump = 4u };

enum class FieldKind { Bool, Int, Float, String, Vec2, Vec3, Quat, Color, Reference };

// Reference encodings are owned by the hierarchy code (scene_layout); fields only pass them on.
// Parse time: "" when the reference is valid and names an object of type target.
class LayoutReferences {
public:
    virtual ~LayoutReferences() = default;
    virtual std::string Check(const nlohmann::json& ref, std::type_index target) const = 0;
};
// Build time: the object a checked reference names.
class BuildReferences {
public:
    virtual ~BuildReferences() = default;
    virtual Object* Resolve(const nlohmann::json& ref) const = 0;
};
// Dump time: how to name target.
class DumpReferences {
public:
    virtual ~DumpReferences() = default;
    virtual nlohmann::json Name(const Object& target) const = 0;
};
// Clone time: the copy of source, or source itself when it lies outside the copied hierarchy.
class CloneReferences {
public:
    virtual ~CloneReferences() = default;
    virtual Object* Map(Object* source) const = 0;
};

class FieldInfo {
public:
    FieldInfo(std::string name, FieldKind kind, bool isArray, uint32_t flags,
              std::type_index refType)
        : m_name(std::move(name)),
          m_kind(kind),
          m_isArray(isArray),
          m_flags(flags),
          m_refType(refType) {}
    virtual ~FieldInfo() = default;

    const std::string& name() const { return m_name; }
    FieldKind kind() const { return m_kind; }
    bool isArray() const { return m_isArray; }
    uint32_t flags() const { return m_flags; }
    bool Has(uint32_t flag) const { return (m_flags & flag) != 0; }
    // The T of a Handle<T> field (typeid(void) for other kinds).
    std::type_index referenceType() const { return m_refType; }

    // "" when value fits the field, else what is wrong.
    virtual std::string Check(const nlohmann::json& value, const LayoutReferences& refs) const = 0;
    // value must have passed Check.
    virtual void Read(const nlohmann::json& value, Component& target,
                      const BuildReferences& refs) const = 0;
    virtual nlohmann::json Write(const Component& source, const DumpReferences& refs) const = 0;
    virtual void Copy(const Component& source, Component& target,
                      const CloneReferences& refs) const = 0;

private:
    std::string m_name;
    FieldKind m_kind;
    bool m_isArray;
    uint32_t m_flags;
    std::type_index m_refType;
};

class ComponentType {
public:
    const std::string& name() const { return m_name; }
    std::type_index type() const { return m_type; }
    // Base fields first, then own fields, in declaration order.
    const std::vector<const FieldInfo*>& fields() const { return m_fields; }
    const FieldInfo* FindField(std::string_view name) const;
    // Whether a component of this type is a T (T registered as a base, Component, Behaviour,
    // ScriptComponent or the type itself).
    bool IsA(std::type_index type) const;
    bool isBehaviour() const { return m_isBehaviour; }
    // Adds a default-made component of this type to go (its Awake runs as AddComponent's does).
    Component* AddTo(GameObject& go) const { return m_add(go); }

private:
    friend class ComponentRegistry;
    template <class T>
    friend class FieldTable;
    ComponentType(std::string name, std::type_index type) : m_name(std::move(name)), m_type(type) {}

    std::string m_name;
    std::type_index m_type;
    std::vector<const FieldInfo*> m_fields;
    std::vector<std::unique_ptr<FieldInfo>> m_ownFields;
    std::vector<std::type_index> m_kinds;
    bool m_isBehaviour = false;
    Component* (*m_add)(GameObject&) = nullptr;
};

namespace detail {
// "Collider", "shell::OfflineData": a type's name without the engine namespace.
std::string TypeDisplayName(std::type_index type);

// Value codecs: the JSON form of each field type.
std::string JsonTypeError(const nlohmann::json& v, const char* expected);
nlohmann::json JsonFloat(float f);  // the shortest decimal that reads back as f
std::string CheckFloats(const nlohmann::json& v, size_t n, const char* expected);
void ReadFloats(const nlohmann::json& v, float* out, size_t n);

template <class M>
struct FieldCodec;  // no codec for this field type: add one or use a supported type

template <>
struct FieldCodec<bool> {
    static constexpr FieldKind KIND = FieldKind::Bool;
    static std::string Check(const nlohmann::json& v, const LayoutReferences&) {
        return v.is_boolean() ? "" : JsonTypeError(v, "a boolean");
    }
    static void Read(const nlohmann::json& v, bool& out, const BuildReferences&) {
        out = v.get<bool>();
    }
    static nlohmann::json Write(const bool& v, const DumpReferences&) { return v; }
    static void Copy(const bool& s, bool& d, const CloneReferences&) { d = s; }
};

template <>
struct FieldCodec<int32_t> {
    static constexpr FieldKind KIND = FieldKind::Int;
    static std::string Check(const nlohmann::json& v, const LayoutReferences&);
    static void Read(const nlohmann::json& v, int32_t& out, const BuildReferences&) {
        out = v.get<int32_t>();
    }
    static nlohmann::json Write(const int32_t& v, const DumpReferences&) { return v; }
    static void Copy(const int32_t& s, int32_t& d, const CloneReferences&) { d = s; }
};

template <>
struct FieldCodec<float> {
    static constexpr FieldKind KIND = FieldKind::Float;
    static std::string Check(const nlohmann::json& v, const LayoutReferences&) {
        return v.is_number() ? "" : JsonTypeError(v, "a number");
    }
    static void Read(const nlohmann::json& v, float& out, const BuildReferences&) {
        out = v.get<float>();
    }
    static nlohmann::json Write(const float& v, const DumpReferences&) { return JsonFloat(v); }
    static void Copy(const float& s, float& d, const CloneReferences&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
    static constexpr FieldKind KIND = FieldKind::String;
    static std::string Check(const nlohmann::json& v, const LayoutReferences&) {
        return v.is_string() ? "" : JsonTypeError(v, "a string");
    }
    static void Read(const nlohmann::json& v, std::string& out, const BuildReferences&) {
        out = v.get<std::string>();
    }
    static nlohmann::json Write(const std::string& v, const DumpReferences&) { return v; }
    static void Copy(const std::string& s, std::string& d, const CloneReferences&) { d = s; }
};

// Vec2, Vec3, Quat, Color: arrays of 2, 3, 4 and 4 numbers (x y z w; r g b a).
template <class V, size_t N, FieldKind K>
struct FloatsCodec {
    static constexpr FieldKind KIND = K;
    static std::string Check(const nlohmann::json& v, const LayoutReferences&) {
        return CheckFloats(v, N,
                           N == 2   ? "an array of 2 numbers"
                           : N == 3 ? "an array of 3 numbers"
                                    : "an array of 4 numbers");
    }
    static void Read(const nlohmann::json& v, V& out, const BuildReferences&) {
        ReadFloats(v, reinterpret_cast<float*>(&out), N);
    }
    static nlohmann::json Write(const V& v, const DumpReferences&) {
        const float* f = reinterpret_cast<const float*>(&v);
        nlohmann::json a = nlohmann::json::array();
        for (size_t i = 0; i < N; ++i) a.push_back(JsonFloat(f[i]));
        return a;
    }
    static void Copy(const V& s, V& d, const CloneReferences&) { d = s; }
};
static_assert(sizeof(Vec2) == 2 * sizeof(float) && sizeof(Vec3) == 3 * sizeof(float) &&
              sizeof(Quat) == 4 * sizeof(float) && sizeof(Color) == 4 * sizeof(float));
template <>
struct FieldCodec<Vec2> : FloatsCodec<Vec2, 2, FieldKind::Vec2> {};
template <>
struct FieldCodec<Vec3> : FloatsCodec<Vec3, 3, FieldKind::Vec3> {};
template <>
struct FieldCodec<Quat> : FloatsCodec<Quat, 4, FieldKind::Quat> {};
template <>
struct FieldCodec<Color> : FloatsCodec<Color, 4, FieldKind::Color> {};

template <class T>
struct FieldCodec<Handle<T>> {
    static_assert(std::is_base_of_v<GameObject, T> || std::is_base_of_v<Component, T>,
                  "references name scene objects or components");
    static constexpr FieldKind KIND = FieldKind::Reference;
    static std::string Check(const nlohmann::json& v, const LayoutReferences& refs) {
        return v.is_null() ? "" : refs.Check(v, typeid(T));
    }
    static void Read(const nlohmann::json& v, Handle<T>& out, const BuildReferences& refs) {
        out = v.is_null() ? Handle<T>() : Handle<T>(dynamic_cast<T*>(refs.Resolve(v)));
    }
    static nlohmann::json Write(const Handle<T>& v, const DumpReferences& refs) {
        const T* p = v.Get();
        return p ? refs.Name(*p) : nlohmann::json();
    }
    static void Copy(const Handle<T>& s, Handle<T>& d, const CloneReferences& refs) {
        T* p = s.Get();
        d = p ? Handle<T>(dynamic_cast<T*>(refs.Map(p))) : Handle<T>();
    }
};

template <class E>
struct FieldCodec<std::vector<E>> {
    using Item = FieldCodec<E>;
    static constexpr FieldKind KIND = Item::KIND;
    static std::string Check(const nlohmann::json& v, const LayoutReferences& refs) {
        if (!v.is_array()) return JsonTypeError(v, "an array");
        for (size_t i = 0; i < v.size(); ++i) {
            std::string e = Item::Check(v[i], refs);
            if (!e.empty()) return "item " + std::to_string(i) + ": " + e;
        }
        return "";
    }
    static void Read(const nlohmann::json& v, std::vector<E>& out, const BuildReferences& refs) {
        out.assign(v.size(), E{});
        for (size_t i = 0; i < v.size(); ++i) {
            E item{};
            Item::Read(v[i], item, refs);
            out[i] = std::move(item);
        }
    }
    static nlohmann::json Write(const std::vector<E>& v, const DumpReferences& refs) {
        nlohmann::json a = nlohmann::json::array();
        for (const E& e : v) a.push_back(Item::Write(e, refs));
        return a;
    }
    static void Copy(const std::vector<E>& s, std::vector<E>& d, const CloneReferences& refs) {
        std::vector<E> out(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            E item{};
            Item::Copy(s[i], item, refs);
            out[i] = std::move(item);
        }
        d = std::move(out);
    }
};

template <class M>
struct IsVector : std::false_type {};
template <class E>
struct IsVector<std::vector<E>> : std::true_type {};
template <class M>
struct RefTarget {
    using type = void;
};
template <class T>
struct RefTarget<Handle<T>> {
    using type = T;
};
template <class E>
struct RefTarget<std::vector<E>> : RefTarget<E> {};

// A field stored in member `member` of class C (the registered type or one of its bases).
template <class C, class M>
class MemberField final : public FieldInfo {
public:
    MemberField(std::string name, M C::*member, uint32_t flags)
        : FieldInfo(std::move(name), FieldCodec<M>::KIND, IsVector<M>::value, flags,
                    typeid(typename RefTarget<M>::type)),
          m_member(member) {}
    std::string Check(const nlohmann::json& v, const LayoutReferences& refs) const override {
        return FieldCodec<M>::Check(v, refs);
    }
    void Read(const nlohmann::json& v, Component& c, const BuildReferences& refs) const override {
        FieldCodec<M>::Read(v, static_cast<C&>(c).*m_member, refs);
    }
    nlohmann::json Write(const Component& c, const DumpReferences& refs) const override {
        return FieldCodec<M>::Write(static_cast<const C&>(c).*m_member, refs);
    }
    void Copy(const Component& s, Component& d, const CloneReferences& refs) const override {
        FieldCodec<M>::Copy(static_cast<const C&>(s).*m_member, static_cast<C&>(d).*m_member, refs);
    }

private:
    M C::*m_member;
};
}  // namespace detail

class ComponentRegistry;

// The table a component type's Reflect fills.
template <class T>
class FieldTable {
public:
    template <class C, class M>
    FieldTable& Field(std::string name, M C::*member, uint32_t flags) {
        static_assert(std::is_base_of_v<C, T>, "the field belongs to the type or one of its bases");
        auto field = std::make_unique<detail::MemberField<C, M>>(std::move(name), member, flags);
        m_type.m_fields.push_back(field.get());
        m_type.m_ownFields.push_back(std::move(field));
        return *this;
    }
    // Takes the fields of B, which must be registered already. Call it first.
    template <class B>
    FieldTable& Base();

private:
    friend class ComponentRegistry;
    FieldTable(ComponentType& type, const ComponentRegistry& registry)
        : m_type(type), m_registry(registry) {}
    ComponentType& m_type;
    const ComponentRegistry& m_registry;
};

class ComponentRegistry {
public:
    // The process-wide registry, with the engine's own components registered.
    static ComponentRegistry& Instance();

    // Registers T under name with the fields of T::Reflect (when T has one). Registering the
    // same type under the same name again returns the existing entry; a name or type taken by
    // another registration throws std::logic_error.
    template <class T>
    const ComponentType& Register(std::string name) {
        static_assert(std::is_base_of_v<Component, T> && !std::is_base_of_v<Transform, T>,
                      "transforms are built in; register other components");
        static_assert(std::is_default_constructible_v<T>, "components are made with no arguments");
        std::unique_lock lock(m_lock);
        if (const ComponentType* existing = FindExisting(name, typeid(T))) return *existing;
        auto type = std::unique_ptr<ComponentType>(new ComponentType(std::move(name), typeid(T)));
        type->m_add = [](GameObject& go) -> Component* { return go.AddComponent<T>(); };
        type->m_isBehaviour = std::is_base_of_v<Behaviour, T>;
        type->m_kinds = {typeid(T), typeid(Component)};
        if constexpr (std::is_base_of_v<Behaviour, T>) type->m_kinds.push_back(typeid(Behaviour));
        if constexpr (std::is_base_of_v<ScriptComponent, T>)
            type->m_kinds.push_back(typeid(ScriptComponent));
        FieldTable<T> table(*type, *this);
        if constexpr (requires(FieldTable<T> & t) { T::Reflect(t); }) T::Reflect(table);
        return Add(std::move(type));
    }

    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(std::type_index type) const;
    // Every registered type, sorted by name (for listings of what layouts may use).
    std::vector<const ComponentType*> Types() const;
    // The registered type of c's dynamic type, or nullptr.
    const ComponentType* TypeOf(const Component& c) const { return Find(typeid(c)); }

private:
    template <class T>
    friend class FieldTable;
    ComponentRegistry();
    const ComponentType* FindExisting(const std::string& name, std::type_index type) const;
    const ComponentType& Add(std::unique_ptr<ComponentType> type);
    const ComponentType* FindLocked(std::type_index type) const;

    mutable std::shared_mutex m_lock;
    std::vector<std::unique_ptr<ComponentType>> m_types;
    std::unordered_map<std::string, const ComponentType*> m_byName;
    std::unordered_map<std::type_index, const ComponentType*> m_byType;
};

template <class T>
template <class B>
FieldTable<T>& FieldTable<T>::Base() {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>);
    // Called from Register, which holds the registry's lock.
    const ComponentType* base = m_registry.FindLocked(typeid(B));
    if (!base) throw std::logic_error(std::string("register the base before ") + typeid(T).name());
    m_type.m_fields.insert(m_type.m_fields.end(), base->m_fields.begin(), base->m_fields.end());
    for (std::type_index k : base->m_kinds)
        if (std::find(m_type.m_kinds.begin(), m_type.m_kinds.end(), k) == m_type.m_kinds.end())
            m_type.m_kinds.push_back(k);
    return *this;
}

}  // namespace keel::engine
