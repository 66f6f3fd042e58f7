// Type database of a pb state, filled from FileDescriptorSets parsed by libprotobuf.
#include "platform/luamods/pb_schema.h"

#include <algorithm>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/stubs/logging.h>

#include "platform/luamods/pb_wire.h"

namespace keel::luamods {

namespace gp = google::protobuf;

const char* PbFieldTypeName(int type) {
    static const char* const NAMES[] = {nullptr,  "double",  "float",    "int64",    "uint64",
                                        "int32",  "fixed64", "fixed32",  "bool",     "string",
                                        "group",  "message", "bytes",    "uint32",   "enum",
                                        "sfixed32", "sfixed64", "sint32", "sint64"};
    return type >= 1 && type <= 18 ? NAMES[type] : nullptr;
}

int PbWireTypeOf(int type) {
    switch (type) {
    case PB_DOUBLE: case PB_FIXED64: case PB_SFIXED64: return WIRE_FIXED64;
    case PB_FLOAT: case PB_FIXED32: case PB_SFIXED32: return WIRE_FIXED32;
    case PB_STRING: case PB_BYTES: case PB_MESSAGE: return WIRE_BYTES;
    case PB_GROUP: return WIRE_GSTART;
    default: return WIRE_VARINT;
    }
}

bool PbIsPackable(int type) {
    return type != PB_STRING && type != PB_BYTES && type != PB_MESSAGE && type != PB_GROUP;
}

namespace {

using TypeMap = std::map<std::string, std::unique_ptr<PbType>, std::less<>>;
using Retired = std::vector<std::unique_ptr<PbType>>;

void Put(TypeMap& types, Retired& retired, std::unique_ptr<PbType> t) {
    auto& slot = types[t->name];
    if (slot) retired.push_back(std::move(slot));
    slot = std::move(t);
}

void AddEnum(TypeMap& types, Retired& retired, const std::string& scope,
             const gp::EnumDescriptorProto& e) {
    auto t = std::make_unique<PbType>();
    t->name = scope + "." + e.name();
    t->basename = e.name();
    t->isEnum = true;
    for (const auto& v : e.value()) {
        t->values.emplace_back(v.name(), v.number());
        t->valueByName[v.name()] = v.number();
        t->nameByValue.emplace(v.number(), v.name());   // the first name of an alias wins
    }
    Put(types, retired, std::move(t));
}

PbField MakeField(const gp::FieldDescriptorProto& f, bool proto3, int oneofCount) {
    PbField field;
    field.name = f.name();
    field.number = f.number();
    // Without a type (an unresolved reference), a named type is taken for a message.
    field.type = f.has_type() ? static_cast<int>(f.type()) : f.has_type_name() ? PB_MESSAGE : PB_DOUBLE;
    field.typeName = f.type_name();
    if (!field.typeName.empty() && field.typeName[0] != '.') field.typeName = "." + field.typeName;
    field.repeated = f.label() == gp::FieldDescriptorProto::LABEL_REPEATED;
    if (field.repeated && PbIsPackable(field.type))
        field.packed = f.options().has_packed() ? f.options().packed() : proto3;
    field.hasDefault = f.has_default_value();
    field.defaultText = f.default_value();
    // A proto3 optional field sits alone in a synthetic oneof, which is reported like any other.
    if (f.has_oneof_index() && f.oneof_index() >= 0 && f.oneof_index() < oneofCount)
        field.oneofIndex = f.oneof_index();
    bool plainScalar = !field.repeated && field.oneofIndex < 0 && !f.proto3_optional() &&
                       field.type != PB_MESSAGE && field.type != PB_GROUP;
    // proto2 fields have explicit presence: a zero that is set is sent (a required one must be).
    field.implicitPresence = plainScalar && proto3;
    field.inDefaults = plainScalar && (proto3 || field.hasDefault);
    return field;
}

// Adds a field unless its number or name is taken; call IndexFields afterwards.
void AddField(PbType& t, PbField field) {
    if (t.byNumber.count(field.number) || t.byName.count(field.name)) return;
    t.byNumber[field.number] = t.fields.size();
    t.byName[field.name] = t.fields.size();
    t.fields.push_back(std::move(field));
}

void IndexFields(PbType& t) {
    t.byNumberOrder.clear();
    for (const auto& f : t.fields) t.byNumberOrder.push_back(&f);
    std::sort(t.byNumberOrder.begin(), t.byNumberOrder.end(),
              [](const PbField* a, const PbField* b) { return a->number < b->number; });
}

// Extension fields join the message they extend, when it is loaded. The extended type is
// replaced by an extended copy, so a running codec keeps the old one.
void AddExtensions(TypeMap& types, Retired& retired,
                   const google::protobuf::RepeatedPtrField<gp::FieldDescriptorProto>& extensions, bool proto3) {
    for (const auto& ext : extensions) {
        std::string extendee = ext.extendee();
        if (!extendee.empty() && extendee[0] != '.') extendee = "." + extendee;
        auto it = types.find(extendee);
        if (it == types.end() || it->second->isEnum) continue;
        auto t = std::make_unique<PbType>(*it->second);
        AddField(*t, MakeField(ext, proto3, 0));
        IndexFields(*t);
        Put(types, retired, std::move(t));
    }
}

void AddMessage(TypeMap& types, Retired& retired, const std::string& scope, const gp::DescriptorProto& m,
                bool proto3) {
    auto t = std::make_unique<PbType>();
    t->name = scope + "." + m.name();
    t->basename = m.name();
    t->isMap = m.options().map_entry();
    t->isProto3 = proto3;
    for (const auto& o : m.oneof_decl()) t->oneofs.push_back(o.name());
    for (const auto& f : m.field()) AddField(*t, MakeField(f, proto3, m.oneof_decl_size()));
    IndexFields(*t);
    std::string name = t->name;
    Put(types, retired, std::move(t));
    for (const auto& e : m.enum_type()) AddEnum(types, retired, name, e);
    for (const auto& n : m.nested_type()) AddMessage(types, retired, name, n, proto3);
}

void AddNestedExtensions(TypeMap& types, Retired& retired, const gp::DescriptorProto& m, bool proto3) {
    AddExtensions(types, retired, m.extension(), proto3);
    for (const auto& n : m.nested_type()) AddNestedExtensions(types, retired, n, proto3);
}

}  // namespace

uint64_t PbSchema::NextGeneration() {
    static uint64_t counter = 0;   // single-threaded use, like the Lua states owning schemas
    return ++counter;
}

PbQuietProtobufLog::PbQuietProtobufLog() {
    gp::LogHandler* previous = gp::SetLogHandler([](gp::LogLevel, const char*, int, const std::string&) {});
    m_previous = reinterpret_cast<void (*)(int, const char*, int, const std::string&)>(previous);
}

PbQuietProtobufLog::~PbQuietProtobufLog() { gp::SetLogHandler(reinterpret_cast<gp::LogHandler*>(m_previous)); }

void PbSchema::AddFile(const gp::FileDescriptorProto& file) {
    std::string scope = file.package().empty() ? "" : "." + file.package();
    bool proto3 = file.syntax() == "proto3";
    for (const auto& e : file.enum_type()) AddEnum(m_types, m_retired, scope, e);
    for (const auto& m : file.message_type()) AddMessage(m_types, m_retired, scope, m, proto3);
    AddExtensions(m_types, m_retired, file.extension(), proto3);
    for (const auto& m : file.message_type()) AddNestedExtensions(m_types, m_retired, m, proto3);
    m_generation = NextGeneration();
}

bool PbSchema::Load(std::string_view data, size_t& pos) {
    PbQuietProtobufLog quiet;
    gp::FileDescriptorSet set;
    if (data.size() > 0x7FFFFFFF || !set.ParseFromArray(data.data(), static_cast<int>(data.size()))) {
        // Report the start of the first entry that is not a readable file.
        WireReader r(data.data(), data.data() + data.size());
        size_t good = 0;
        uint64_t tag;
        while (r.ReadVarint(tag) && (tag >> 3) != 0) {
            const char* value = r.pos;
            if (!r.Skip(static_cast<int>(tag & 7))) break;
            gp::FileDescriptorProto file;
            if (tag == ((1 << 3) | WIRE_BYTES)) {
                WireReader entry(value, r.pos);
                std::string_view bytes;
                if (!entry.ReadBytes(bytes) || !file.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) break;
            }
            good = r.Offset();
        }
        pos = good;
        return false;
    }
    for (const auto& file : set.file()) AddFile(file);
    pos = data.size();
    return true;
}

const PbType* PbSchema::Find(std::string_view name) const {
    if (!name.empty() && name[0] == '.') {
        auto it = m_types.find(name);
        return it == m_types.end() ? nullptr : it->second.get();
    }
    std::string key;
    if (name.empty() || name[0] != '.') key = ".";
    key.append(name.data(), name.size());
    auto it = m_types.find(key);
    return it == m_types.end() ? nullptr : it->second.get();
}

void PbSchema::Remove(std::string_view name) {
    std::string key;
    if (name.empty() || name[0] != '.') key = ".";
    key.append(name.data(), name.size());
    auto it = m_types.find(key);
    if (it == m_types.end()) return;
    m_retired.push_back(std::move(it->second));
    m_types.erase(it);
    m_generation = NextGeneration();
}

void PbSchema::Clear() {
    for (auto& [name, t] : m_types) m_retired.push_back(std::move(t));
    m_types.clear();
    m_generation = NextGeneration();
}

}  // namespace keel::luamods
