#pragma once
// The type database behind one pb state: message and enum types by full name (".pkg.Name"),
// filled from binary FileDescriptorSets. Loading a type again replaces it; references between
// types are names, resolved when a value is encoded or decoded, so sets may arrive in any order.
// Extensions are kept by the name of the type they extend and join it whenever it is loaded.
// A name that was never loaded stands for an empty message; a name removed by Remove stands for
// nothing, so fields of that type are left out (WasRemoved).
//
//   keel::luamods::PbSchema schema;
//   size_t pos; if (!schema.Load(bytes, pos)) { /* pos: offset where parsing stopped */ }
//   const PbType* t = schema.Find("pkg.Msg");
//
// Not thread-safe; owned by its pb state. Replaced and removed types are kept until
// ReleaseRetired, so a codec running Lua hooks never sees a type vanish under it; the
// generation counter tells callers when to drop cached lookups.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/luamods/pb_wire.h"

namespace google::protobuf { class FileDescriptorProto; }

namespace keel::luamods {

// Field types, numbered as in descriptor.proto.
enum PbFieldType : int {
    PB_DOUBLE = 1, PB_FLOAT = 2, PB_INT64 = 3, PB_UINT64 = 4, PB_INT32 = 5, PB_FIXED64 = 6,
    PB_FIXED32 = 7, PB_BOOL = 8, PB_STRING = 9, PB_GROUP = 10, PB_MESSAGE = 11, PB_BYTES = 12,
    PB_UINT32 = 13, PB_ENUM = 14, PB_SFIXED32 = 15, PB_SFIXED64 = 16, PB_SINT32 = 17, PB_SINT64 = 18
};

const char* PbFieldTypeName(int type);   // "int32"... ; nullptr when unknown
inline bool PbIsFieldType(int type) { return type >= PB_DOUBLE && type <= PB_SINT64; }
// The wire type of a non-packed value.
inline int PbWireTypeOf(int type) {
    switch (type) {
    case PB_DOUBLE: case PB_FIXED64: case PB_SFIXED64: return WIRE_FIXED64;
    case PB_FLOAT: case PB_FIXED32: case PB_SFIXED32: return WIRE_FIXED32;
    case PB_STRING: case PB_BYTES: case PB_MESSAGE: return WIRE_BYTES;
    case PB_GROUP: return WIRE_GSTART;
    default: return WIRE_VARINT;
    }
}
inline bool PbIsPackable(int type) {
    return type != PB_STRING && type != PB_BYTES && type != PB_MESSAGE && type != PB_GROUP;
}

struct PbType;

struct PbField {
    std::string name;
    int32_t number = 0;
    int type = 0;              // PbFieldType; 0 when the descriptor gave none
    std::string typeName;      // message/enum types: full name with the leading dot
    bool repeated = false;
    bool packed = false;
    bool hasDefault = false;
    std::string defaultText;   // as written in the schema
    int oneofIndex = -1;       // index into PbType::oneofs, -1 when none
    bool implicitPresence = false;   // proto3 singular scalar outside a oneof: zero is not encoded
    bool inDefaults = false;         // part of the type's default table (pb.defaults)
    // Resolution cache of typeName, valid while cachedGeneration matches the schema's.
    mutable const PbType* cachedType = nullptr;
    mutable uint64_t cachedGeneration = 0;
};

struct PbType {
    std::string name;          // ".pkg.Name"
    std::string basename;      // "Name"
    bool isEnum = false;
    bool isMap = false;        // map entry type
    bool isProto3 = false;
    std::vector<PbField> fields;                 // declaration order
    std::vector<const PbField*> byNumberOrder;   // sorted by number
    std::vector<int32_t> byNumberDense;          // index by number, -1 for none (small numbers)
    std::unordered_map<int32_t, size_t> byNumber;
    std::unordered_map<std::string, size_t> byName;
    std::vector<std::string> oneofs;
    // enums
    std::vector<std::pair<std::string, int32_t>> values;
    std::unordered_map<std::string, int32_t> valueByName;
    std::unordered_map<int32_t, std::string> nameByValue;

    const PbField* FieldByNumber(int32_t n) const {
        if (n >= 0 && static_cast<size_t>(n) < byNumberDense.size()) {
            int32_t i = byNumberDense[static_cast<size_t>(n)];
            return i < 0 ? nullptr : &fields[static_cast<size_t>(i)];
        }
        auto it = byNumber.find(n);
        return it == byNumber.end() ? nullptr : &fields[it->second];
    }
    const PbField* FieldByName(const std::string& n) const {
        auto it = byName.find(n);
        return it == byName.end() ? nullptr : &fields[it->second];
    }
};

// While alive, libprotobuf's log is silenced: script-supplied schema data (bad UTF-8 in a name,
// .proto text without a syntax line) must not spam stderr; failures reach the script instead.
// libprotobuf's log handler is process-wide, so use it only around short parsing calls.
class PbQuietProtobufLog {
public:
    PbQuietProtobufLog();
    ~PbQuietProtobufLog();
    PbQuietProtobufLog(const PbQuietProtobufLog&) = delete;
    PbQuietProtobufLog& operator=(const PbQuietProtobufLog&) = delete;

private:
    void (*m_previous)(int, const char*, int, const std::string&);
};

class PbSchema {
public:
    // Parses a binary FileDescriptorSet and adds its types. On failure nothing is added and pos
    // is the offset where the set stopped being readable (a value that is cut short or a
    // message, enum or field without a name).
    bool Load(std::string_view data, size_t& pos);
    void AddFile(const google::protobuf::FileDescriptorProto& file);
    // Accepts "pkg.Name" and ".pkg.Name".
    const PbType* Find(std::string_view name) const;
    // The message or enum type a field refers to; nullptr when it is not loaded.
    const PbType* Resolve(const PbField& field) const {
        if (field.cachedGeneration != m_generation) {
            field.cachedType = Find(field.typeName);
            field.cachedGeneration = m_generation;
        }
        return field.cachedType;
    }
    void Remove(std::string_view name);
    // Removes one field (or extension) of a message type; false when there is no such field.
    bool RemoveField(std::string_view typeName, const std::string& fieldName);
    bool WasRemoved(std::string_view fullName) const { return m_removed.count(fullName) != 0; }
    void Clear();
    const std::map<std::string, std::unique_ptr<PbType>, std::less<>>& Types() const { return m_types; }
    uint64_t Generation() const { return m_generation; }
    // Frees replaced and removed types; call only when no encode or decode is running.
    void ReleaseRetired() { m_retired.clear(); }

private:
    std::map<std::string, std::unique_ptr<PbType>, std::less<>> m_types;
    std::map<std::string, std::vector<PbField>, std::less<>> m_extensions;   // by extended type
    std::set<std::string, std::less<>> m_removed;
    std::vector<std::unique_ptr<PbType>> m_retired;
    uint64_t m_generation = NextGeneration();

    // Generations are unique across schemas, so a cache keyed by one never mistakes another.
    static uint64_t NextGeneration();
};

}  // namespace keel::luamods
