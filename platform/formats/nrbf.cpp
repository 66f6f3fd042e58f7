// NRBF graph helpers and the names of the format's enumerations.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "platform/formats/nrbf.h"
#include "platform/formats/nrbf_internal.h"

namespace keel::formats::nrbf {

Value Value::Single(float v) { return {Kind::Primitive, PrimitiveType::Single, 0, std::bit_cast<uint32_t>(v)}; }
float Value::AsSingle() const { return std::bit_cast<float>(static_cast<uint32_t>(bits)); }
double Value::AsDouble() const { return std::bit_cast<double>(bits); }

bool IdIndex::Add(int32_t id, size_t pos) {
    if (Find(id) != NONE) return false;
    auto i = static_cast<size_t>(id);
    size_t limit = std::max(m_DenseLimit, 2 * pos + 1024);
    if (id >= 0 && i < limit && pos < UINT32_MAX) {
        if (i >= m_Dense.size()) m_Dense.resize(std::min(std::max(i + 1, 2 * m_Dense.size()), limit), 0);
        m_Dense[i] = static_cast<uint32_t>(pos + 1);
    } else {
        m_Sparse.emplace(id, pos);
    }
    return true;
}

size_t IdIndex::FindSparse(int32_t id) const {
    if (m_Sparse.empty()) return NONE;
    auto it = m_Sparse.find(id);
    return it == m_Sparse.end() ? NONE : it->second;
}

std::optional<size_t> Graph::AddObject(Object&& object) {
    size_t pos = objects.size();
    if (!m_Ids.Add(object.id, pos)) return std::nullopt;
    objects.push_back(std::move(object));
    return pos;
}

bool IsValuePrimitive(PrimitiveType p) {
    auto n = static_cast<int>(p);
    return n >= 1 && n <= 16 && n != 4;
}

size_t PrimitiveMinSize(PrimitiveType p) {
    switch (p) {
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16: return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single: return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime: return 8;
        default: return 1;
    }
}

void ByteReader::Truncated(size_t n) const {
    throw FormatError("stream truncated at offset " + std::to_string(m_Pos) + " (need " + std::to_string(n) + " bytes, " +
                      std::to_string(Remaining()) + " left)");
}

void ByteReader::StringTooLong(uint32_t length, size_t at) const {
    throw FormatError("string length " + std::to_string(length) + " at offset " + std::to_string(at) + " exceeds the " +
                      std::to_string(Remaining()) + " bytes left");
}

void ByteReader::Fail(const char* problem, size_t at) { throw FormatError(problem + std::to_string(at)); }

void ByteWriter::Utf8Char(uint32_t cp) {
    if (cp < 0x80) {
        U8(static_cast<uint8_t>(cp));
    } else if (cp < 0x800) {
        U8(static_cast<uint8_t>(0xC0 | (cp >> 6)));
        U8(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        U8(static_cast<uint8_t>(0xE0 | (cp >> 12)));
        U8(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
        U8(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    } else {
        U8(static_cast<uint8_t>(0xF0 | (cp >> 18)));
        U8(static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
        U8(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
        U8(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    }
}

const char* RecordTypeName(RecordType type) {
    switch (type) {
        case RecordType::SerializedStreamHeader: return "SerializedStreamHeader";
        case RecordType::ClassWithId: return "ClassWithId";
        case RecordType::SystemClassWithMembers: return "SystemClassWithMembers";
        case RecordType::ClassWithMembers: return "ClassWithMembers";
        case RecordType::SystemClassWithMembersAndTypes: return "SystemClassWithMembersAndTypes";
        case RecordType::ClassWithMembersAndTypes: return "ClassWithMembersAndTypes";
        case RecordType::BinaryObjectString: return "BinaryObjectString";
        case RecordType::BinaryArray: return "BinaryArray";
        case RecordType::MemberPrimitiveTyped: return "MemberPrimitiveTyped";
        case RecordType::MemberReference: return "MemberReference";
        case RecordType::ObjectNull: return "ObjectNull";
        case RecordType::MessageEnd: return "MessageEnd";
        case RecordType::BinaryLibrary: return "BinaryLibrary";
        case RecordType::ObjectNullMultiple256: return "ObjectNullMultiple256";
        case RecordType::ObjectNullMultiple: return "ObjectNullMultiple";
        case RecordType::ArraySinglePrimitive: return "ArraySinglePrimitive";
        case RecordType::ArraySingleObject: return "ArraySingleObject";
        case RecordType::ArraySingleString: return "ArraySingleString";
    }
    return "unknown";
}

const char* BinaryTypeName(BinaryType type) {
    switch (type) {
        case BinaryType::Primitive: return "Primitive";
        case BinaryType::String: return "String";
        case BinaryType::Object: return "Object";
        case BinaryType::SystemClass: return "SystemClass";
        case BinaryType::Class: return "Class";
        case BinaryType::ObjectArray: return "ObjectArray";
        case BinaryType::StringArray: return "StringArray";
        case BinaryType::PrimitiveArray: return "PrimitiveArray";
    }
    return "unknown";
}

const char* PrimitiveTypeName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::None: return "None";
        case PrimitiveType::Boolean: return "Boolean";
        case PrimitiveType::Byte: return "Byte";
        case PrimitiveType::Char: return "Char";
        case PrimitiveType::Decimal: return "Decimal";
        case PrimitiveType::Double: return "Double";
        case PrimitiveType::Int16: return "Int16";
        case PrimitiveType::Int32: return "Int32";
        case PrimitiveType::Int64: return "Int64";
        case PrimitiveType::SByte: return "SByte";
        case PrimitiveType::Single: return "Single";
        case PrimitiveType::TimeSpan: return "TimeSpan";
        case PrimitiveType::DateTime: return "DateTime";
        case PrimitiveType::UInt16: return "UInt16";
        case PrimitiveType::UInt32: return "UInt32";
        case PrimitiveType::UInt64: return "UInt64";
        case PrimitiveType::Null: return "Null";
        case PrimitiveType::String: return "String";
    }
    return "unknown";
}

}  // namespace keel::formats::nrbf
