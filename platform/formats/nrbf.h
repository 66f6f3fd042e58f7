#pragma once
// NRBF: the .NET remoting binary format ([MS-NRBF]) as a record graph, with a reader, a writer
// and a JSON dump for people debugging a stream.
//
// Read turns a stream into a Graph: every object (class instance, string, array) by id, class
// metadata with member names and types, library names. References are resolved and checked:
// a stream that is truncated, malformed, references a missing object or contains a reference
// cycle is rejected with a Status naming the offset or object. Nothing is allocated beyond what
// the stream's own bytes can account for, plus a fixed allowance for spare list capacity.
// ReadFlat reads the same records into a FlatGraph for typed decoders (nrbf_objects.h): a few
// flat arrays and strings left in the stream's bytes, without the check of every reference.
//
//   Result<nrbf::Graph> g = nrbf::Read(bytes);
//   if (g.ok()) std::string text = nrbf::DumpJson(g.value());
//
// Plain functions over plain data: any thread, no shared state. The Graph owns all its data; a
// FlatGraph views the bytes it was read from, which must outlive it.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/formats/result.h"

namespace keel::formats::nrbf {

enum class RecordType : uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
};

enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class BinaryArrayType : uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

// The declared type of a member or of an array's elements.
struct TypeInfo {
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;  // Primitive and PrimitiveArray
    std::string className;                          // SystemClass and Class
    int32_t libraryId = 0;                          // Class

    bool operator==(const TypeInfo&) const = default;
};

// One member slot or array element: null, a primitive, or a reference to an object by id.
// Primitives keep their raw value in `bits`: integers sign- or zero-extended to 64 bits, Single
// and Double as their IEEE bit patterns, Char as its Unicode code point, Decimal as an index
// into Graph::decimals.
struct Value {
    enum class Kind : uint8_t { Null, Primitive, Object };

    Kind kind = Kind::Null;
    PrimitiveType primitive = PrimitiveType::None;
    int32_t object = 0;
    uint64_t bits = 0;

    static Value Null() { return {}; }
    static Value Ref(int32_t id) { return {Kind::Object, PrimitiveType::None, id, 0}; }
    static Value Int32(int32_t v) { return {Kind::Primitive, PrimitiveType::Int32, 0, static_cast<uint64_t>(int64_t{v})}; }
    static Value UInt32(uint32_t v) { return {Kind::Primitive, PrimitiveType::UInt32, 0, v}; }
    static Value Single(float v);

    bool IsNull() const { return kind == Kind::Null; }
    int64_t AsInt() const { return static_cast<int64_t>(bits); }
    float AsSingle() const;
    double AsDouble() const;
};

struct MemberInfo {
    std::string name;
    TypeInfo type;
};

// Metadata of one class record, shared by every object that reuses it (ClassWithId).
struct ClassInfo {
    std::string name;
    bool system = false;   // a class of the core library (no library record)
    int32_t libraryId = 0; // for non-system classes
    bool typed = true;     // member types recorded (the *WithMembersAndTypes records)
    std::vector<MemberInfo> members;
};

enum class ObjectKind : uint8_t { Class, String, Array };

struct Object {
    int32_t id = 0;
    ObjectKind kind = ObjectKind::Class;
    // Written where it is used rather than by reference (how value types travel). The writer
    // honours it for class and array objects; strings are always written at first use.
    bool inlined = false;

    int32_t classIndex = -1;  // Class: into Graph::classes
    std::string text;         // String (UTF-8)

    // Array: the record form, its shape and element type.
    RecordType arrayRecord = RecordType::ArraySingleObject;
    BinaryArrayType arrayType = BinaryArrayType::Single;
    std::vector<int32_t> lengths;
    std::vector<int32_t> lowerBounds;  // only for the *Offset array types
    TypeInfo element;

    // Class: one per member, in member order. Array: every element, row-major.
    std::vector<Value> values;
};

// Object ids to positions. Ids below a limit (and below twice the object count in any case) go
// to a plain table that grows with the largest such id; readers set the limit from the stream
// size, since streams number their objects from 1. Other ids go to a hash map.
class IdIndex {
public:
    static constexpr size_t NONE = SIZE_MAX;

    void DenseBelow(size_t limit) { m_DenseLimit = limit; }
    // Records id at pos, the count of objects indexed so far; false (and nothing recorded) when
    // the id is taken.
    bool Add(int32_t id, size_t pos);
    size_t Find(int32_t id) const {
        auto i = static_cast<size_t>(id);
        if (id >= 0 && i < m_Dense.size() && m_Dense[i] != 0) return m_Dense[i] - 1;
        return FindSparse(id);
    }

private:
    size_t FindSparse(int32_t id) const;

    std::vector<uint32_t> m_Dense;  // id -> position plus one; 0 for none
    size_t m_DenseLimit = 0;
    std::unordered_map<int32_t, size_t> m_Sparse;
};

struct Graph {
    int32_t rootId = 1;
    int32_t headerId = -1;
    int32_t majorVersion = 1;
    int32_t minorVersion = 0;
    std::map<int32_t, std::string> libraries;
    std::vector<ClassInfo> classes;
    std::vector<Object> objects;  // in stream order
    std::vector<std::string> decimals;

    // Adds an object and returns its position in `objects`; nullopt (and nothing added) when
    // the id is taken.
    std::optional<size_t> AddObject(Object&& object);
    const Object* Find(int32_t id) const {
        const size_t pos = m_Ids.Find(id);
        return pos == IdIndex::NONE ? nullptr : &objects[pos];
    }
    const ClassInfo& ClassOf(const Object& object) const { return classes.at(static_cast<size_t>(object.classIndex)); }
    // See IdIndex.
    void IndexIdsBelow(size_t limit) { m_Ids.DenseBelow(limit); }

private:
    IdIndex m_Ids;
};

// One object of a FlatGraph. A string's text is the stream's bytes [first, first + count); a
// class object's members and an array's elements are FlatGraph::values [first, first + count).
struct FlatObject {
    int32_t id = 0;
    ObjectKind kind = ObjectKind::Class;
    bool inlined = false;  // as Object::inlined
    int32_t index = -1;    // Class: into FlatGraph::classes; Array: into FlatGraph::arrays
    uint32_t count = 0;
    size_t first = 0;
};

// An array's record form, shape and element type (as the fields of Object).
struct FlatArray {
    RecordType record = RecordType::ArraySingleObject;
    BinaryArrayType type = BinaryArrayType::Single;
    uint32_t rank = 1;
    size_t dims = 0;  // into FlatGraph::dims: rank lengths, then rank lower bounds (*Offset types)
    TypeInfo element;
};

// The records of a stream in flat arrays: one allocation per kind of thing, not per record.
struct FlatGraph {
    std::span<const uint8_t> bytes;  // the stream, which string texts point into
    int32_t rootId = 1;
    int32_t headerId = -1;
    int32_t majorVersion = 1;
    int32_t minorVersion = 0;
    std::map<int32_t, std::string> libraries;
    std::vector<ClassInfo> classes;
    std::vector<FlatObject> objects;  // in stream order
    std::vector<FlatArray> arrays;
    std::vector<int32_t> dims;
    std::vector<Value> values;
    std::vector<std::string> decimals;
    IdIndex ids;

    const FlatObject* Find(int32_t id) const {
        const size_t pos = ids.Find(id);
        return pos == IdIndex::NONE ? nullptr : &objects[pos];
    }
    const ClassInfo& ClassOf(const FlatObject& o) const { return classes.at(static_cast<size_t>(o.index)); }
    const FlatArray& ArrayOf(const FlatObject& o) const { return arrays.at(static_cast<size_t>(o.index)); }
    std::span<const Value> ValuesOf(const FlatObject& o) const {
        if (o.kind == ObjectKind::String) return {};
        return {values.data() + o.first, o.count};
    }
    // A string object's text.
    std::string_view TextOf(const FlatObject& o) const {
        return {reinterpret_cast<const char*>(bytes.data()) + o.first, o.count};
    }
};

// The size of the header record that opens every stream.
inline constexpr size_t HEADER_SIZE = 17;
// Whether a stream's first bytes (HEADER_SIZE of them; more are ignored) open a stream this
// reader takes, so that a large file can be refused before it is read whole.
Status CheckHeader(std::span<const uint8_t> first);

// Reads one stream (header record to message end). Bytes after the message end are ignored.
Result<Graph> Read(std::span<const uint8_t> bytes);
// Reads as Read does, but leaves the references unchecked: a typed decoder checks the ones it
// follows (a reference to a missing object fails there; it follows a fixed layout, so a cycle
// cannot make it loop).
Result<FlatGraph> ReadFlat(std::span<const uint8_t> bytes);

// Writes a graph as a stream the .NET deserializer accepts: libraries before first use, class
// metadata reused by id, strings written once and referenced after, runs of nulls compressed.
// Fails when the graph is inconsistent (a dangling reference, a value not fitting its type).
Result<std::vector<uint8_t>> Write(const Graph& graph);

// The record graph as JSON text: header, libraries, then every object with its class, members
// (name, declared type, value) or elements. References print as {"$ref": id}.
std::string DumpJson(const Graph& graph, int indent = 2);

const char* RecordTypeName(RecordType type);
const char* BinaryTypeName(BinaryType type);
const char* PrimitiveTypeName(PrimitiveType type);

}  // namespace keel::formats::nrbf
