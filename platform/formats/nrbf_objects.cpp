// ObjectReader and GraphBuilder: typed views over the NRBF record graph.
#include "platform/formats/nrbf_objects.h"

#include "platform/formats/nrbf_internal.h"

namespace keel::formats::nrbf {
namespace {

constexpr std::string_view LIST_CLASS = "System.Collections.Generic.List`1";
constexpr std::string_view DICTIONARY_CLASS = "System.Collections.Generic.Dictionary`2";

const char* KindName(ObjectKind k) {
    return k == ObjectKind::Class ? "an object" : k == ObjectKind::String ? "a string" : "an array";
}

bool IsPrime(uint32_t n) {
    if (n < 2) return false;
    for (uint32_t d = 2; d * d <= n; ++d) {
        if (n % d == 0) return false;
    }
    return true;
}

}  // namespace

// ---- ObjectReader -----------------------------------------------------------------------------

ObjectReader::ObjectReader(const FlatGraph& graph, size_t streamSize)
    // Copies of shared objects and strings may take this many units (entries and string bytes):
    // generous for data where strings are shared, small enough that a stream built to expand
    // one object many times over is refused instead of exhausting memory.
    : m_Graph(graph), m_Budget(16 * streamSize + 65536) {}

void ObjectReader::Fail(std::string_view what, const std::string& problem) const {
    throw FormatError(std::string(what) + ": " + problem);
}

void ObjectReader::Overdrawn() { throw FormatError("shared objects expand beyond what the stream can hold"); }

const FlatObject* ObjectReader::DerefOther(const Value& v, ObjectKind kind, std::string_view what) const {
    if (v.kind == Value::Kind::Null) return nullptr;
    if (v.kind != Value::Kind::Object) {
        Fail(what, std::string("expected ") + KindName(kind) + ", found a value of type " + PrimitiveTypeName(v.primitive));
    }
    const FlatObject* o = m_Graph.Find(v.object);
    if (o == nullptr) Fail(what, "missing object " + std::to_string(v.object));
    if (o->kind != kind) Fail(what, std::string("expected ") + KindName(kind) + ", found " + KindName(o->kind));
    return o;
}

const FlatObject& ObjectReader::Root(std::string_view className) {
    const FlatObject* root = ClassObject(Value::Ref(m_Graph.rootId), className, "root");
    if (root == nullptr) Fail("root", "missing");
    return *root;
}

const FlatObject* ObjectReader::ClassObject(const Value& v, std::string_view className, std::string_view what) {
    const FlatObject* o = Deref(v, ObjectKind::Class, what);
    if (o == nullptr || className.empty()) return o;
    // Entries of a list are mostly of one class: the last class that matched is not compared again.
    if (o->index == m_LastClass && className.data() == m_LastClassName.data() && className.size() == m_LastClassName.size()) {
        return o;
    }
    if (m_Graph.ClassOf(*o).name != className) {
        Fail(what, "expected class " + std::string(className) + ", found " + m_Graph.ClassOf(*o).name);
    }
    m_LastClass = o->index;
    m_LastClassName = className;
    return o;
}

const Value* ObjectReader::FindMember(const FlatObject& o, std::string_view name) const {
    const ClassInfo& c = m_Graph.ClassOf(o);
    for (size_t i = 0; i < c.members.size(); ++i) {
        if (c.members[i].name == name) return &m_Graph.values[o.first + i];
    }
    return nullptr;
}

const Value& ObjectReader::Member(const FlatObject& o, std::string_view name) const {
    const Value* v = FindMember(o, name);
    if (v == nullptr) Fail(m_Graph.ClassOf(o).name, "no member " + std::string(name));
    return *v;
}

const Value& ObjectReader::FindAndRemember(const FlatObject& o, MemberName& name) const {
    const Value& v = Member(o, name.m_Name);
    name.m_Graph = &m_Graph;
    name.m_ClassIndex = o.index;
    name.m_Position = static_cast<size_t>(&v - &m_Graph.values[o.first]);
    return v;
}

int32_t ObjectReader::Int32(const Value& v, std::string_view what) const {
    if (v.kind != Value::Kind::Primitive || v.primitive != PrimitiveType::Int32) Fail(what, "expected Int32");
    return static_cast<int32_t>(v.AsInt());
}

float ObjectReader::Single(const Value& v, std::string_view what) const {
    if (v.kind != Value::Kind::Primitive || v.primitive != PrimitiveType::Single) Fail(what, "expected Single");
    return v.AsSingle();
}

int32_t ObjectReader::Enum32(const Value& v, std::string_view what) {
    if (v.kind == Value::Kind::Primitive) return Int32(v, what);
    const FlatObject* boxed = ClassObject(v, "", what);
    if (boxed == nullptr) Fail(what, "expected an enum value, found null");
    return Int32(Member(*boxed, m_EnumValue), what);
}

std::span<const Value> ObjectReader::ListItems(const FlatObject& list, std::string_view what) {
    // A class that m_Items remembers has passed this test already.
    if (m_Items.m_Graph != &m_Graph || m_Items.m_ClassIndex != list.index) {
        const std::string& name = m_Graph.ClassOf(list).name;
        if (name.compare(0, LIST_CLASS.size(), LIST_CLASS) != 0) Fail(what, "expected a generic list, found " + name);
    }
    const FlatObject* items = Deref(Member(list, m_Items), ObjectKind::Array, what);
    if (items == nullptr) Fail(what, "list without _items");
    if (m_Graph.ArrayOf(*items).rank != 1) Fail(what, "list _items is not a one-dimensional array");
    int32_t size = Int32(Member(list, m_Size), what);
    if (size < 0 || static_cast<size_t>(size) > items->count) {
        Fail(what, "list _size " + std::to_string(size) + " outside its capacity " + std::to_string(items->count));
    }
    return m_Graph.ValuesOf(*items).first(static_cast<size_t>(size));
}

std::vector<const Value*> ObjectReader::DictionaryPairs(const FlatObject& dic, std::string_view what) const {
    const std::string& name = m_Graph.ClassOf(dic).name;
    if (name.compare(0, DICTIONARY_CLASS.size(), DICTIONARY_CLASS) != 0) Fail(what, "expected a dictionary, found " + name);
    std::vector<const Value*> pairs;
    // An empty dictionary is stored without its pairs.
    const Value* kv = FindMember(dic, "KeyValuePairs");
    if (kv == nullptr) return pairs;
    const FlatObject* array = Deref(*kv, ObjectKind::Array, what);
    if (array == nullptr) return pairs;
    for (const Value& v : m_Graph.ValuesOf(*array)) {
        if (v.IsNull()) Fail(what, "null entry among the dictionary's pairs");
        pairs.push_back(&v);
    }
    return pairs;
}

// ---- GraphBuilder -----------------------------------------------------------------------------

GraphBuilder::GraphBuilder(std::string library) : m_LibraryName(std::move(library)) {
    // Objects take ids after the library's, as in a stream (the writer numbers them afresh).
    m_Graph.libraries.emplace(m_LibraryId, m_LibraryName);
    m_NextId = m_LibraryId + 1;
}

TypeInfo GraphBuilder::ClassType(const std::string& name) const {
    return {BinaryType::Class, PrimitiveType::None, name, m_LibraryId};
}

TypeInfo GraphBuilder::StringListType() {
    return {BinaryType::SystemClass, PrimitiveType::None,
            std::string(LIST_CLASS) + "[[System.String, " + MSCORLIB + "]]", 0};
}

TypeInfo GraphBuilder::ListType(const std::string& elementClass) const {
    return {BinaryType::SystemClass, PrimitiveType::None, std::string(LIST_CLASS) + "[[" + Qualified(elementClass) + "]]", 0};
}

TypeInfo GraphBuilder::IntDictionaryType(const std::string& valueClass) const {
    return {BinaryType::SystemClass, PrimitiveType::None,
            std::string(DICTIONARY_CLASS) + "[[System.Int32, " + MSCORLIB + "],[" + Qualified(valueClass) + "]]", 0};
}

int32_t GraphBuilder::UserClass(const std::string& name, std::vector<MemberInfo> members) {
    ClassInfo c;
    c.name = name;
    c.libraryId = m_LibraryId;
    c.members = std::move(members);
    return AddClass(name, std::move(c));
}

int32_t GraphBuilder::SystemClass(const std::string& name, std::vector<MemberInfo> members) {
    // Keyed with the member count: an empty dictionary's class records fewer members.
    std::string key = name + "#" + std::to_string(members.size());
    ClassInfo c;
    c.name = name;
    c.system = true;
    c.members = std::move(members);
    return AddClass(key, std::move(c));
}

int32_t GraphBuilder::AddClass(const std::string& key, ClassInfo c) {
    auto it = m_Classes.find(key);
    if (it != m_Classes.end()) return it->second;
    auto index = static_cast<int32_t>(m_Graph.classes.size());
    m_Graph.classes.push_back(std::move(c));
    m_Classes.emplace(key, index);
    return index;
}

Value GraphBuilder::NewObject(int32_t classIndex, std::vector<Value> values, bool inlined) {
    Object o;
    o.id = NextId();
    o.kind = ObjectKind::Class;
    o.classIndex = classIndex;
    o.inlined = inlined;
    o.values = std::move(values);
    int32_t id = o.id;
    m_Graph.AddObject(std::move(o));
    return Value::Ref(id);
}

Value GraphBuilder::String(const std::optional<std::string>& s) {
    if (!s) return Value::Null();
    auto it = m_Strings.find(*s);
    if (it != m_Strings.end()) return Value::Ref(it->second);
    Object o;
    o.id = NextId();
    o.kind = ObjectKind::String;
    o.text = *s;
    int32_t id = o.id;
    m_Graph.AddObject(std::move(o));
    m_Strings.emplace(*s, id);
    return Value::Ref(id);
}

Value GraphBuilder::Enum32(const std::string& enumName, int32_t value) {
    int32_t c = UserClass(enumName, {{"value__", {BinaryType::Primitive, PrimitiveType::Int32, "", 0}}});
    return NewObject(c, {Value::Int32(value)}, true);
}

Value GraphBuilder::List(const std::string& listClass, const MemberInfo& itemsMember, const TypeInfo& element, RecordType record,
                         std::vector<Value> items, size_t count) {
    const TypeInfo INT32{BinaryType::Primitive, PrimitiveType::Int32, "", 0};
    int32_t c = SystemClass(listClass, {itemsMember, {"_size", INT32}, {"_version", INT32}});
    // List<T> starts on one shared empty array and grows to 4, then doubles.
    size_t capacity = 0;
    if (count > 0) {
        capacity = 4;
        while (capacity < count) capacity *= 2;
    }
    Value array;
    auto shared = m_Shared.find(listClass);
    if (capacity == 0 && shared != m_Shared.end()) {
        array = Value::Ref(shared->second);
    } else {
        Object a;
        a.id = NextId();
        a.kind = ObjectKind::Array;
        a.arrayRecord = record;
        a.lengths = {static_cast<int32_t>(capacity)};
        a.element = element;
        items.resize(capacity);
        a.values = std::move(items);
        array = Value::Ref(a.id);
        if (capacity == 0) m_Shared.emplace(listClass, a.id);
        m_Graph.AddObject(std::move(a));
    }
    return NewObject(c, {array, Value::Int32(static_cast<int32_t>(count)), Value::Int32(static_cast<int32_t>(count))});
}

Value GraphBuilder::StringList(const std::optional<std::vector<std::optional<std::string>>>& items) {
    if (!items) return Value::Null();
    std::vector<Value> values;
    values.reserve(items->size());
    for (const auto& s : *items) values.push_back(String(s));
    return List(StringListType().className, {"_items", {BinaryType::StringArray, PrimitiveType::None, "", 0}},
                {BinaryType::String, PrimitiveType::None, "", 0}, RecordType::ArraySingleString, std::move(values), items->size());
}

Value GraphBuilder::ClassList(const std::string& elementClass, const std::optional<std::vector<Value>>& items) {
    if (!items) return Value::Null();
    return List(ListType(elementClass).className, {"_items", ClassType(elementClass + "[]")}, ClassType(elementClass),
                RecordType::BinaryArray, *items, items->size());
}

Value GraphBuilder::IntDictionary(const std::string& valueClass,
                                  const std::optional<std::vector<std::pair<int32_t, Value>>>& pairs) {
    if (!pairs) return Value::Null();
    const TypeInfo INT32{BinaryType::Primitive, PrimitiveType::Int32, "", 0};
    const std::string intArg = std::string("[[System.Int32, ") + MSCORLIB + "]";
    const std::string comparerName = "System.Collections.Generic.GenericEqualityComparer`1" + intArg + "]";
    const std::string pairName = "System.Collections.Generic.KeyValuePair`2" + intArg + ",[" + Qualified(valueClass) + "]]";
    const TypeInfo comparerType{BinaryType::SystemClass, PrimitiveType::None, comparerName, 0};
    const TypeInfo pairType{BinaryType::SystemClass, PrimitiveType::None, pairName, 0};

    // The default comparer is one instance shared by every dictionary.
    Value comparer;
    auto shared = m_Shared.find(comparerName);
    if (shared != m_Shared.end()) {
        comparer = Value::Ref(shared->second);
    } else {
        comparer = NewObject(SystemClass(comparerName, {}), {});
        m_Shared.emplace(comparerName, comparer.object);
    }
    std::string dicName = IntDictionaryType(valueClass).className;
    auto count = static_cast<int32_t>(pairs->size());
    if (pairs->empty()) {
        // An empty dictionary has no buckets and records no pairs.
        int32_t c = SystemClass(dicName, {{"Version", INT32}, {"Comparer", comparerType}, {"HashSize", INT32}});
        return NewObject(c, {Value::Int32(0), comparer, Value::Int32(0)});
    }
    int32_t c = SystemClass(dicName, {{"Version", INT32}, {"Comparer", comparerType}, {"HashSize", INT32}, {"KeyValuePairs", {BinaryType::SystemClass, PrimitiveType::None, pairName + "[]", 0}}});
    int32_t pc = SystemClass(pairName, {{"key", INT32}, {"value", ClassType(valueClass)}});
    std::vector<Value> pairValues;
    for (const auto& [key, value] : *pairs) pairValues.push_back(NewObject(pc, {Value::Int32(key), value}, true));
    Object a;
    a.id = NextId();
    a.kind = ObjectKind::Array;
    a.arrayRecord = RecordType::BinaryArray;
    a.lengths = {count};
    a.element = pairType;
    a.values = std::move(pairValues);
    Value array = Value::Ref(a.id);
    m_Graph.AddObject(std::move(a));
    uint32_t hashSize = std::max<uint32_t>(3, static_cast<uint32_t>(count));
    while (!IsPrime(hashSize)) ++hashSize;
    return NewObject(c, {Value::Int32(count), comparer, Value::Int32(static_cast<int32_t>(hashSize)), array});
}

Graph GraphBuilder::Finish(const Value& root) {
    m_Graph.rootId = root.object;
    return std::move(m_Graph);
}

}  // namespace keel::formats::nrbf
