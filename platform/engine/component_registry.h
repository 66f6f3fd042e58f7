#pragma once
// ComponentRegistry: one reflection table per component type, registered once by name, serving
// four jobs: building objects from template layouts (fields flagged Save or Load), cloning on
// Instantiate (Clone), dumping a hierarchy as JSON (Dump) and script properties (Script).
//
//   struct Mover : ScriptComponent {
//       float m_Speed = 1;
//       Handle<Transform> m_Target;   // a reference: remapped inside a cloned hierarchy
//       static void Reflect(FieldTable<Mover>& t) {
//           t.Field("speed", &Mover::m_Speed, Save | Clone | Dump | Script);
//           t.Field("target", &Mover::m_Target, Save | Clone | Dump);
//           t.Property("label", &Mover::label, &Mover::setLabel, Save | Dump);
//       }
//   };
//   ComponentRegistry::Instance().Register<Mover>("Mover");
//
// Field types: bool, int32_t, float, std::string, Vec2, Vec3, Quat, Color, Handle<T> (T a scene
// object or component type), AssetPath<T> (an asset by path) and std::vector of any of these;
// enums by name through Enum(). A field is a member or a getter/setter pair (Property). A
// derived type takes its registered base's fields with Base<B>(). Transforms are registered
// too; their fields sit in the layout node's "transform" and "rect" objects (Group). Register on
// the main thread before loading templates; lookups may run on any thread (bundle workers
// validate layouts).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <shared_mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/engine/asset_path.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace keel::engine {

// Which consumers see a field. Load: read from layouts but never written (an alternative
// spelling, or a value another field also gives); Save: read from layouts and written by
// DumpHierarchy(go, Save).
enum FieldFlags : uint32_t { Save = 1u, Clone = 2u, Dump = 4u, Script = 8u, Load = 16u };

enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vec2,
    Vec3,
    Quat,
    Color,
    Reference,  // Handle<T>: a scene object or component
    Enum,       // a name in layouts, its number in scripts
    Asset,      // AssetPath<T>: a path in layouts, the asset in scripts
    Curve,      // an animation curve: keys in layouts, not a script value (codec beside curves)
};

// A field's value as scripts see it: numbers, texts, value types, and objects (references and
// assets; nullptr for none). Enums are their numbers.
using FieldValue =
    std::variant<bool, int32_t, float, std::string, Vec2, Vec3, Quat, Color, Object*>;

// A name of an enum field's value.
struct EnumName {
    const char* name;
    int32_t value;
};

// Reference encodings are owned by the hierarchy code (scene_layout); fields only pass them on.
// Parse time: "" when the reference is valid and names an object of type target.
class LayoutReferences {
public:
    virtual ~LayoutReferences() = default;
    virtual std::string Check(const nlohmann::json& ref, std::type_index target) const = 0;
};
// Build time: the object a checked reference names, and the asset a path names.
class BuildReferences {
public:
    virtual ~BuildReferences() = default;
    virtual Object* Resolve(const nlohmann::json& ref) const = 0;
    virtual Asset* LoadAsset(const std::string& path, AssetKind kind) const = 0;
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
              std::type_index refType, std::string group)
        : m_name(std::move(name)),
          m_kind(kind),
          m_isArray(isArray),
          m_flags(flags),
          m_refType(refType),
          m_group(std::move(group)) {}
    virtual ~FieldInfo() = default;

    const std::string& name() const { return m_name; }
    FieldKind kind() const { return m_kind; }
    bool isArray() const { return m_isArray; }
    uint32_t flags() const { return m_flags; }
    // Whether the field has any of the flags.
    bool Has(uint32_t flags) const { return (m_flags & flags) != 0; }
    // The T of a Handle<T> or AssetPath<T> field (typeid(void) for other kinds).
    std::type_index referenceType() const { return m_refType; }
    // The layout object a transform's field sits in ("transform", "rect"); "" for the fields of
    // other components, which sit in their component's "fields".
    const std::string& group() const { return m_group; }

    // "" when value fits the field, else what is wrong.
    virtual std::string Check(const nlohmann::json& value, const LayoutReferences& refs) const = 0;
    // value must have passed Check.
    virtual void Read(const nlohmann::json& value, Component& target,
                      const BuildReferences& refs) const = 0;
    virtual nlohmann::json Write(const Component& source, const DumpReferences& refs) const = 0;
    virtual void Copy(const Component& source, Component& target,
                      const CloneReferences& refs) const = 0;
    // The value for scripts (fields flagged Script, never arrays).
    virtual FieldValue Get(const Component& source) const = 0;
    // "" once value is set, else what is wrong (value of another kind, or an object of another
    // type); the field keeps its value then.
    virtual std::string Set(Component& target, const FieldValue& value) const = 0;

private:
    std::string m_name;
    FieldKind m_kind;
    bool m_isArray;
    uint32_t m_flags;
    std::type_index m_refType;
    std::string m_group;
};

class ComponentType {
public:
    const std::string& name() const { return m_name; }
    std::type_index type() const { return m_type; }
    // Base fields first, then own fields, in declaration order.
    const std::vector<const FieldInfo*>& fields() const { return m_fields; }
    const FieldInfo* FindField(std::string_view name) const;
    // Whether a component of this type is a T (T registered as a base, Component, Behaviour,
    // ScriptComponent, Transform or the type itself).
    bool IsA(std::type_index type) const;
    bool isBehaviour() const { return m_isBehaviour; }
    // Transforms come with their scene object: AddTo is not for them.
    bool isTransform() const { return m_isTransform; }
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
    bool m_isTransform = false;
    Component* (*m_add)(GameObject&) = nullptr;
};

namespace detail {
// "Collider", "shell::OfflineData": a type's name without the engine namespace.
std::string TypeDisplayName(std::type_index type);

// Value codecs: the JSON and script forms of each field type.
std::string JsonTypeError(const nlohmann::json& v, const char* expected);
nlohmann::json JsonFloat(float f);  // the shortest decimal that reads back as f
std::string CheckFloats(const nlohmann::json& v, size_t n, const char* expected);
void ReadFloats(const nlohmann::json& v, float* out, size_t n);
std::string ValueTypeError(const FieldValue& v, const char* expected);

template <class M>
struct FieldCodec;  // no codec for this field type: add one or use a supported type

// Codecs of values that scripts see as they are (the FieldValue alternative V).
template <class V>
struct PlainScriptValue {
    static FieldValue ToValue(const V& v) { return v; }
    static std::string FromValue(const FieldValue& v, V& out, const char* expected) {
        if (const V* p = std::get_if<V>(&v)) {
            out = *p;
            return "";
        }
        return ValueTypeError(v, expected);
    }
};

template <>
struct FieldCodec<bool> : PlainScriptValue<bool> {
    static constexpr FieldKind KIND = FieldKind::Bool;
    static std::string Check(const nlohmann::json& v, const LayoutReferences&) {
        return v.is_boolean() ? "" : JsonTypeError(v, "a boolean");
    }
    static void Read(const nlohmann::json& v, bool& out, const BuildReferences&) {
        out = v.get<bool>();
    }
    static nlohmann::json Write(const bool& v, const DumpReferences&) { return v; }
    static void Copy(const bool& s, bool& d, const CloneReferences&) { d = s; }
    static std::string FromValue(const FieldValue& v, bool& out) {
        return PlainScriptValue::FromValue(v, out, "a boolean");
    }
};

template <>
struct FieldCodec<int32_t> : PlainScriptValue<int32_t> {
    static constexpr FieldKind KIND = FieldKind::Int;
    static std::string Check(const nlohmann::json& v, const LayoutReferences&);
    static void Read(const nlohmann::json& v, int32_t& out, const BuildReferences&) {
        out = v.get<int32_t>();
    }
    static nlohmann::json Write(const int32_t& v, const DumpReferences&) { return v; }
    static void Copy(const int32_t& s, int32_t& d, const CloneReferences&) { d = s; }
    static std::string FromValue(const FieldValue& v, int32_t& out) {
        return PlainScriptValue::FromValue(v, out, "an integer");
    }
};

template <>
struct FieldCodec<float> : PlainScriptValue<float> {
    static constexpr FieldKind KIND = FieldKind::Float;
    static std::string Check(const nlohmann::json& v, const LayoutReferences&) {
        return v.is_number() ? "" : JsonTypeError(v, "a number");
    }
    static void Read(const nlohmann::json& v, float& out, const BuildReferences&) {
        out = v.get<float>();
    }
    static nlohmann::json Write(const float& v, const DumpReferences&) { return JsonFloat(v); }
    static void Copy(const float& s, float& d, const CloneReferences&) { d = s; }
    static std::string FromValue(const FieldValue& v, float& out) {
        return PlainScriptValue::FromValue(v, out, "a number");
    }
};

template <>
struct FieldCodec<std::string> : PlainScriptValue<std::string> {
    static constexpr FieldKind KIND = FieldKind::String;
    static std::string Check(const nlohmann::json& v, const LayoutReferences&) {
        return v.is_string() ? "" : JsonTypeError(v, "a string");
    }
    static void Read(const nlohmann::json& v, std::string& out, const BuildReferences&) {
        out = v.get<std::string>();
    }
    static nlohmann::json Write(const std::string& v, const DumpReferences&) { return v; }
    static void Copy(const std::string& s, std::string& d, const CloneReferences&) { d = s; }
    static std::string FromValue(const FieldValue& v, std::string& out) {
        return PlainScriptValue::FromValue(v, out, "a string");
    }
};

// Vec2, Vec3, Quat, Color: arrays of 2, 3, 4 and 4 numbers (x y z w; r g b a).
template <class V, size_t N, FieldKind K>
struct FloatsCodec : PlainScriptValue<V> {
    static constexpr FieldKind KIND = K;
    static constexpr const char* EXPECTED = N == 2   ? "an array of 2 numbers"
                                            : N == 3 ? "an array of 3 numbers"
                                                     : "an array of 4 numbers";
    static std::string Check(const nlohmann::json& v, const LayoutReferences&) {
        return CheckFloats(v, N, EXPECTED);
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
    static std::string FromValue(const FieldValue& v, V& out) {
        return PlainScriptValue<V>::FromValue(v, out,
                                              N == 2   ? "a Vec2"
                                              : N == 3 ? "a Vec3"
                                                       : "a 4-vector");
    }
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

// An object of type T from a script value: "" and *out set, or what is wrong.
template <class T>
std::string ObjectFromValue(const FieldValue& v, T** out) {
    Object* const* p = std::get_if<Object*>(&v);
    if (!p) return ValueTypeError(v, "an object");
    T* typed = *p ? dynamic_cast<T*>(*p) : nullptr;
    if (*p && !typed) return "expects a " + TypeDisplayName(typeid(T));
    *out = typed;
    return "";
}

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
    static FieldValue ToValue(const Handle<T>& v) { return static_cast<Object*>(v.Get()); }
    static std::string FromValue(const FieldValue& v, Handle<T>& out) {
        T* object = nullptr;
        std::string e = ObjectFromValue(v, &object);
        if (e.empty()) out = Handle<T>(object);
        return e;
    }
};

// A path (or null) in layouts. Building loads the asset from the open bundles; a path that
// names none keeps the path with an empty handle.
template <class T>
struct FieldCodec<AssetPath<T>> {
    static constexpr FieldKind KIND = FieldKind::Asset;
    static std::string Check(const nlohmann::json& v, const LayoutReferences&) {
        return v.is_null() || v.is_string() ? "" : JsonTypeError(v, "null or an asset path");
    }
    static void Read(const nlohmann::json& v, AssetPath<T>& out, const BuildReferences& refs) {
        out.path = v.is_null() ? "" : v.get<std::string>();
        out.asset = out.path.empty()
                        ? Handle<T>()
                        : Handle<T>(dynamic_cast<T*>(refs.LoadAsset(out.path, T::KIND)));
    }
    static nlohmann::json Write(const AssetPath<T>& v, const DumpReferences&) {
        return v.path.empty() ? nlohmann::json() : nlohmann::json(v.path);
    }
    static void Copy(const AssetPath<T>& s, AssetPath<T>& d, const CloneReferences&) { d = s; }
    static FieldValue ToValue(const AssetPath<T>& v) { return static_cast<Object*>(v.Get()); }
    // An asset names itself by its path.
    static std::string FromValue(const FieldValue& v, AssetPath<T>& out) {
        T* asset = nullptr;
        std::string e = ObjectFromValue(v, &asset);
        if (!e.empty()) return e;
        out.path = asset ? asset->name() : "";
        out.asset = Handle<T>(asset);
        return "";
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
    // Arrays are not script properties (FieldTable refuses the flag).
    static FieldValue ToValue(const std::vector<E>&) { return nullptr; }
    static std::string FromValue(const FieldValue&, std::vector<E>&) { return "an array"; }
};

// An enum stored as E, written by name. Holds the names, so fields keep an instance.
template <class E>
class EnumCodec {
public:
    static constexpr FieldKind KIND = FieldKind::Enum;
    explicit EnumCodec(std::initializer_list<EnumName> names) : m_names(names) {}
    explicit EnumCodec(std::span<const EnumName> names) : m_names(names.begin(), names.end()) {}
    std::string Check(const nlohmann::json& v, const LayoutReferences&) const {
        if (!v.is_string()) return JsonTypeError(v, "a name");
        if (Find(v.get_ref<const std::string&>())) return "";
        std::string e = "unknown name '" + v.get<std::string>() + "', expected one of";
        for (const EnumName& n : m_names) e += std::string(" '") + n.name + "'";
        return e;
    }
    void Read(const nlohmann::json& v, E& out, const BuildReferences&) const {
        out = static_cast<E>(Find(v.get_ref<const std::string&>())->value);
    }
    nlohmann::json Write(const E& v, const DumpReferences&) const {
        for (const EnumName& n : m_names)
            if (n.value == static_cast<int32_t>(v)) return n.name;
        return static_cast<int32_t>(v);  // a value without a name: Parse refuses it
    }
    void Copy(const E& s, E& d, const CloneReferences&) const { d = s; }
    FieldValue ToValue(const E& v) const { return static_cast<int32_t>(v); }
    std::string FromValue(const FieldValue& v, E& out) const {
        const int32_t* i = std::get_if<int32_t>(&v);
        if (!i) return ValueTypeError(v, "an integer");
        for (const EnumName& n : m_names)
            if (n.value == *i) {
                out = static_cast<E>(*i);
                return "";
            }
        return "no value " + std::to_string(*i);
    }

private:
    const EnumName* Find(const std::string& name) const {
        for (const EnumName& n : m_names)
            if (name == n.name) return &n;
        return nullptr;
    }
    std::vector<EnumName> m_names;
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
template <class T>
struct RefTarget<AssetPath<T>> {
    using type = T;
};
template <class E>
struct RefTarget<std::vector<E>> : RefTarget<E> {};

// Where a field's value lives in a C: a data member...
template <class C, class V>
struct MemberAccess {
    V C::*member;
    const V& Get(const C& c) const { return c.*member; }
    void Set(C& c, V&& v) const { c.*member = std::move(v); }
};
// ...or behind a getter and a setter (member functions or functions of (const C&) / (C&, V)).
template <class C, class V, class G, class S>
struct PropertyAccess {
    G getter;
    S setter;
    V Get(const C& c) const { return std::invoke(getter, c); }
    void Set(C& c, V&& v) const { std::invoke(setter, c, std::move(v)); }
};

// A field of the registered type C: its value of type V reached through Access, coded by Codec.
template <class C, class V, class Access, class Codec>
class ReflectedField final : public FieldInfo {
public:
    ReflectedField(std::string name, uint32_t flags, std::string group, Access access, Codec codec)
        : FieldInfo(std::move(name), Codec::KIND, IsVector<V>::value, flags,
                    typeid(typename RefTarget<V>::type), std::move(group)),
          m_access(std::move(access)),
          m_codec(std::move(codec)) {}
    std::string Check(const nlohmann::json& v, const LayoutReferences& refs) const override {
        return m_codec.Check(v, refs);
    }
    void Read(const nlohmann::json& v, Component& c, const BuildReferences& refs) const override {
        V value{};
        m_codec.Read(v, value, refs);
        m_access.Set(static_cast<C&>(c), std::move(value));
    }
    nlohmann::json Write(const Component& c, const DumpReferences& refs) const override {
        return m_codec.Write(m_access.Get(static_cast<const C&>(c)), refs);
    }
    void Copy(const Component& s, Component& d, const CloneReferences& refs) const override {
        V value{};
        m_codec.Copy(m_access.Get(static_cast<const C&>(s)), value, refs);
        m_access.Set(static_cast<C&>(d), std::move(value));
    }
    FieldValue Get(const Component& c) const override {
        return m_codec.ToValue(m_access.Get(static_cast<const C&>(c)));
    }
    std::string Set(Component& c, const FieldValue& v) const override {
        V value{};
        std::string e = m_codec.FromValue(v, value);
        if (e.empty()) m_access.Set(static_cast<C&>(c), std::move(value));
        return e;
    }

private:
    Access m_access;
    Codec m_codec;
};
}  // namespace detail

class ComponentRegistry;

// The table a component type's Reflect fills.
template <class T>
class FieldTable {
public:
    // A data member of T or of one of its bases.
    template <class C, class M>
    FieldTable& Field(std::string name, M C::*member, uint32_t flags) {
        static_assert(std::is_base_of_v<C, T>, "the field belongs to the type or one of its bases");
        return Add<M>(std::move(name), flags, detail::MemberAccess<T, M>{member},
                      detail::FieldCodec<M>{});
    }
    // A value behind a getter and a setter.
    template <class G, class S>
    FieldTable& Property(std::string name, G getter, S setter, uint32_t flags) {
        using V = std::remove_cvref_t<std::invoke_result_t<G, const T&>>;
        return Add<V>(std::move(name), flags, detail::PropertyAccess<T, V, G, S>{getter, setter},
                      detail::FieldCodec<V>{});
    }
    // An enum member, written by the names given (values without a name are refused).
    template <class C, class E>
    FieldTable& Enum(std::string name, E C::*member, std::initializer_list<EnumName> names,
                     uint32_t flags) {
        static_assert(std::is_enum_v<E> && std::is_base_of_v<C, T>);
        return Add<E>(std::move(name), flags, detail::MemberAccess<T, E>{member},
                      detail::EnumCodec<E>(names));
    }
    // The same with names from a table kept elsewhere (shared with other consumers).
    template <class C, class E>
    FieldTable& Enum(std::string name, E C::*member, std::span<const EnumName> names,
                     uint32_t flags) {
        static_assert(std::is_enum_v<E> && std::is_base_of_v<C, T>);
        return Add<E>(std::move(name), flags, detail::MemberAccess<T, E>{member},
                      detail::EnumCodec<E>(names));
    }
    // An enum behind a getter and a setter, written by the names given.
    template <class G, class S>
    FieldTable& EnumProperty(std::string name, G getter, S setter,
                             std::initializer_list<EnumName> names, uint32_t flags) {
        using E = std::remove_cvref_t<std::invoke_result_t<G, const T&>>;
        static_assert(std::is_enum_v<E>);
        return Add<E>(std::move(name), flags, detail::PropertyAccess<T, E, G, S>{getter, setter},
                      detail::EnumCodec<E>(names));
    }
    // The layout object the fields declared after this call sit in (transforms only).
    FieldTable& Group(std::string group) {
        m_group = std::move(group);
        return *this;
    }
    // Takes the fields of B, which must be registered already. Call it first.
    template <class B>
    FieldTable& Base();

private:
    friend class ComponentRegistry;
    FieldTable(ComponentType& type, const ComponentRegistry& registry)
        : m_type(type), m_registry(registry) {}

    template <class V, class Access, class Codec>
    FieldTable& Add(std::string name, uint32_t flags, Access access, Codec codec) {
        if ((flags & Script) && detail::IsVector<V>::value)
            throw std::logic_error("array field '" + name + "' can't be a script property");
        auto field = std::make_unique<detail::ReflectedField<T, V, Access, Codec>>(
            std::move(name), flags, m_group, std::move(access), std::move(codec));
        m_type.m_fields.push_back(field.get());
        m_type.m_ownFields.push_back(std::move(field));
        return *this;
    }

    ComponentType& m_type;
    const ComponentRegistry& m_registry;
    std::string m_group;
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
        static_assert(std::is_base_of_v<Component, T>, "register components");
        static_assert(std::is_default_constructible_v<T>, "components are made with no arguments");
        std::unique_lock lock(m_lock);
        if (const ComponentType* existing = FindExisting(name, typeid(T))) return *existing;
        auto type = std::unique_ptr<ComponentType>(new ComponentType(std::move(name), typeid(T)));
        type->m_isBehaviour = std::is_base_of_v<Behaviour, T>;
        type->m_isTransform = std::is_base_of_v<Transform, T>;
        type->m_kinds = {typeid(T), typeid(Component)};
        if constexpr (std::is_base_of_v<Transform, T>)
            type->m_kinds.push_back(typeid(Transform));
        else
            type->m_add = [](GameObject& go) -> Component* { return go.AddComponent<T>(); };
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
