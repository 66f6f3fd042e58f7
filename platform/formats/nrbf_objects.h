#pragma once
// Typed access to NRBF graphs: ObjectReader walks the records of a stream (ReadFlat) for a
// known class layout (members by name, generic lists, dictionaries, enums), checking each
// reference it follows; GraphBuilder builds the Graph of a typed object the way the .NET
// serializer records it (list capacity, shared empty arrays, boxed enums, dictionaries with
// their comparer and pairs).
//
//   nrbf::ObjectReader r(flat, bytes.size());
//   const nrbf::FlatObject& root = r.Root("AssetBundleConfig");
//   auto names = r.List<std::optional<std::string>>(r.Member(root, "<Names>k__BackingField"), "Names",
//                                                    [&](const nrbf::Value& v) { return r.String(v, "item"); });
//
// ObjectReader methods throw FormatError (result.h); the typed decoders built on it catch it and
// return a Status. Both classes are single-threaded helpers for one decode/encode.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/formats/nrbf.h"

namespace keel::formats::nrbf {

// The core library's name as the .NET Framework records it in assembly-qualified type names.
inline constexpr const char* MSCORLIB = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// A member name that remembers where the member sits in the last class it was looked up in:
// decoders keep one per member they read, so objects of one class pay for the lookup by name
// once. A plain name per decode; not shared between threads.
class MemberName {
public:
    constexpr explicit MemberName(std::string_view name) : m_Name(name) {}

private:
    friend class ObjectReader;
    std::string_view m_Name;
    const FlatGraph* m_Graph = nullptr;
    int32_t m_ClassIndex = -1;
    size_t m_Position = 0;
};

class ObjectReader {
public:
    // `streamSize` bounds how far shared objects may be expanded into copies.
    ObjectReader(const FlatGraph& graph, size_t streamSize);

    const FlatObject& Root(std::string_view className);
    // The class object a value refers to; nullptr for null. Fails for another class or kind.
    const FlatObject* ClassObject(const Value& v, std::string_view className, std::string_view what);
    const Value& Member(const FlatObject& o, std::string_view name) const;
    const Value& Member(const FlatObject& o, MemberName& name) const {
        if (name.m_Graph == &m_Graph && name.m_ClassIndex == o.index) [[likely]] return m_Graph.values[o.first + name.m_Position];
        return FindAndRemember(o, name);
    }
    const Value* FindMember(const FlatObject& o, std::string_view name) const;

    int32_t Int32(const Value& v, std::string_view what) const;
    uint32_t UInt32(const Value& v, std::string_view what) const {
        if (v.kind != Value::Kind::Primitive || v.primitive != PrimitiveType::UInt32) [[unlikely]] Fail(what, "expected UInt32");
        return static_cast<uint32_t>(v.bits);
    }
    float Single(const Value& v, std::string_view what) const;
    // A 32-bit enum: a plain Int32 or the boxed form (a class with one member "value__").
    int32_t Enum32(const Value& v, std::string_view what);
    std::optional<std::string> String(const Value& v, std::string_view what) {
        const FlatObject* s = Deref(v, ObjectKind::String, what);
        if (s == nullptr) return std::nullopt;
        Charge(s->count + size_t{1});
        return std::string(m_Graph.TextOf(*s));
    }

    // A generic list: nullopt for null, else the first _size entries of _items, each decoded by
    // item(const Value&).
    template <class T, class F>
    std::optional<std::vector<T>> List(const Value& v, std::string_view what, F&& item) {
        const FlatObject* list = ClassObject(v, "", what);
        if (list == nullptr) return std::nullopt;
        const std::span<const Value> items = ListItems(*list, what);
        Charge(items.size());
        std::vector<T> out;
        out.reserve(items.size());
        // Each entry is made by a conversion where it is stored, so the compiler can build it in
        // place instead of moving a finished entry in.
        struct InPlace {
            F& item;
            const Value& v;
            operator T() const { return item(v); }
        };
        for (const Value& i : items) out.emplace_back(InPlace{item, i});
        return out;
    }

    // A generic dictionary: false for null, else pair(key, value) for each stored pair in order.
    template <class F>
    bool Dictionary(const Value& v, std::string_view what, F&& pair) {
        const FlatObject* dic = ClassObject(v, "", what);
        if (dic == nullptr) return false;
        for (const Value* p : DictionaryPairs(*dic, what)) {
            Charge(1);
            const FlatObject& kv = *Deref(*p, ObjectKind::Class, what);
            pair(Member(kv, m_Key), Member(kv, m_Value));
        }
        return true;
    }

    [[noreturn]] [[gnu::cold]] void Fail(std::string_view what, const std::string& problem) const;

private:
    // The object of that kind v refers to; nullptr for null. Fails for anything else.
    const FlatObject* Deref(const Value& v, ObjectKind kind, std::string_view what) const {
        if (v.kind == Value::Kind::Object) [[likely]] {
            const FlatObject* o = m_Graph.Find(v.object);
            if (o != nullptr && o->kind == kind) [[likely]] return o;
        }
        return DerefOther(v, kind, what);
    }
    const FlatObject* DerefOther(const Value& v, ObjectKind kind, std::string_view what) const;
    const Value& FindAndRemember(const FlatObject& o, MemberName& name) const;
    // The first _size entries of the list's _items.
    std::span<const Value> ListItems(const FlatObject& list, std::string_view what);
    std::vector<const Value*> DictionaryPairs(const FlatObject& dic, std::string_view what) const;
    void Charge(size_t units) {
        if (units > m_Budget) [[unlikely]] Overdrawn();
        m_Budget -= units;
    }
    [[noreturn]] [[gnu::cold]] static void Overdrawn();

    const FlatGraph& m_Graph;
    size_t m_Budget;
    // Members of the generic lists, dictionary pairs and boxed enums.
    MemberName m_Items{"_items"};
    MemberName m_Size{"_size"};
    MemberName m_Key{"key"};
    MemberName m_Value{"value"};
    MemberName m_EnumValue{"value__"};
    // The last class ClassObject found to be className (compared by the name's address).
    int32_t m_LastClass = -1;
    std::string_view m_LastClassName;
};

class GraphBuilder {
public:
    // `library`: full name of the library declaring the user classes, e.g.
    // "Resource, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null".
    explicit GraphBuilder(std::string library);

    // A user class of the library; defined once per name (later calls return the first).
    int32_t UserClass(const std::string& name, std::vector<MemberInfo> members);
    Value NewObject(int32_t classIndex, std::vector<Value> values, bool inlined = false);

    Value String(const std::optional<std::string>& s);
    // The boxed form of a 32-bit enum of the library.
    Value Enum32(const std::string& enumName, int32_t value);

    // Member types of the library's classes and of generic lists/dictionaries of them.
    TypeInfo ClassType(const std::string& name) const;
    static TypeInfo StringListType();
    TypeInfo ListType(const std::string& elementClass) const;
    TypeInfo IntDictionaryType(const std::string& valueClass) const;

    // Lists as List<T>.Add leaves them: capacity 0 (the shared empty array) or 4 doubling up,
    // _version the number of adds.
    Value StringList(const std::optional<std::vector<std::optional<std::string>>>& items);
    Value ClassList(const std::string& elementClass, const std::optional<std::vector<Value>>& items);
    // Dictionary<int, V>: pairs in the given order.
    Value IntDictionary(const std::string& valueClass, const std::optional<std::vector<std::pair<int32_t, Value>>>& pairs);

    Graph Finish(const Value& root);

private:
    int32_t SystemClass(const std::string& name, std::vector<MemberInfo> members);
    // The index of the class registered under key, registering c there when there is none.
    int32_t AddClass(const std::string& key, ClassInfo c);
    std::string Qualified(const std::string& userClass) const { return userClass + ", " + m_LibraryName; }
    Value List(const std::string& listClass, const MemberInfo& itemsMember, const TypeInfo& element, RecordType record,
               std::vector<Value> items, size_t count);
    int32_t NextId() { return m_NextId++; }

    Graph m_Graph;
    std::string m_LibraryName;
    int32_t m_LibraryId = 2;
    int32_t m_NextId = 1;
    std::unordered_map<std::string, int32_t> m_Classes;   // class name (and member count) -> index
    std::unordered_map<std::string, int32_t> m_Strings;   // text -> object id
    std::unordered_map<std::string, int32_t> m_Shared;    // empty arrays and comparers by class
};

}  // namespace keel::formats::nrbf
