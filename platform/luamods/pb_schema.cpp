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

namespace {

using TypeMap = std::map<std::string, std::unique_ptr<PbType>, std::less<>>;
using Retired = std::vector<std::unique_ptr<PbType>>;
using Extensions = std::map<std::string, std::vector<PbField>, std::less<>>;

PbField MakeField(const gp::FieldDescriptorProto& f, bool proto3, int oneofCount) {
    PbField field;
    field.name = f.name();
    field.number = f.number();
    // Without a type (an unresolved reference), a named type is taken for a message.
    field.type = f.has_type() ? static_cast<int>(f.type()) : f.has_type_name() ? PB_MESSAGE : 0;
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
    for (const PbField& f : t.fields)
        if (f.number == field.number || f.name == field.name) return;
    t.fields.push_back(std::move(field));
}

// Field numbers below this are looked up in a vector.
constexpr int32_t DENSE_NUMBERS = 1024;

void IndexFields(PbType& t) {
    t.byNumber.clear();
    t.byName.clear();
    t.byNumberOrder.clear();
    t.byNumberDense.clear();
    for (size_t i = 0; i < t.fields.size(); ++i) {
        int32_t n = t.fields[i].number;
        t.byNumber[n] = i;
        t.byName[t.fields[i].name] = i;
        t.byNumberOrder.push_back(&t.fields[i]);
        if (n >= 0 && n < DENSE_NUMBERS) {
            if (static_cast<size_t>(n) >= t.byNumberDense.size()) t.byNumberDense.resize(static_cast<size_t>(n) + 1, -1);
            t.byNumberDense[static_cast<size_t>(n)] = static_cast<int32_t>(i);
        }
    }
    std::sort(t.byNumberOrder.begin(), t.byNumberOrder.end(),
              [](const PbField* a, const PbField* b) { return a->number < b->number; });
}

// Adds the types of one file. A type replaced or extended is retired, not freed, so a running
// codec keeps the old one.
class FileLoader {
public:
    FileLoader(TypeMap& types, Retired& retired, Extensions& extensions, std::set<std::string, std::less<>>& removed)
        : m_types(types), m_retired(retired), m_extensions(extensions), m_removed(removed) {}

    void Add(const gp::FileDescriptorProto& file) {
        std::string scope = file.package().empty() ? "" : "." + file.package();
        bool proto3 = file.syntax() == "proto3";
        for (const auto& e : file.enum_type()) AddEnum(scope, e);
        for (const auto& m : file.message_type()) AddMessage(scope, m, proto3);
        AddExtensions(file.extension(), proto3);
        for (const auto& m : file.message_type()) AddNestedExtensions(m, proto3);
    }

private:
    TypeMap& m_types;
    Retired& m_retired;
    Extensions& m_extensions;
    std::set<std::string, std::less<>>& m_removed;

    void Put(std::unique_ptr<PbType> t) {
        m_removed.erase(t->name);
        auto& slot = m_types[t->name];
        if (slot) m_retired.push_back(std::move(slot));
        slot = std::move(t);
    }

    void AddEnum(const std::string& scope, const gp::EnumDescriptorProto& e) {
        auto t = std::make_unique<PbType>();
        t->name = scope + "." + e.name();
        t->basename = e.name();
        t->isEnum = true;
        for (const auto& v : e.value()) {
            t->values.emplace_back(v.name(), v.number());
            t->valueByName[v.name()] = v.number();
            t->nameByValue[v.number()] = v.name();   // of aliases, the last name wins
        }
        Put(std::move(t));
    }

    void AddMessage(const std::string& scope, const gp::DescriptorProto& m, bool proto3) {
        auto t = std::make_unique<PbType>();
        t->name = scope + "." + m.name();
        t->basename = m.name();
        t->isMap = m.options().map_entry();
        t->isProto3 = proto3;
        for (const auto& o : m.oneof_decl()) t->oneofs.push_back(o.name());
        for (const auto& f : m.field()) AddField(*t, MakeField(f, proto3, m.oneof_decl_size()));
        auto ext = m_extensions.find(t->name);
        if (ext != m_extensions.end())
            for (const PbField& f : ext->second) AddField(*t, f);
        IndexFields(*t);
        std::string name = t->name;
        Put(std::move(t));
        for (const auto& e : m.enum_type()) AddEnum(name, e);
        for (const auto& n : m.nested_type()) AddMessage(name, n, proto3);
    }

    // Extension fields are kept for the type they extend and join it now if it is loaded.
    void AddExtensions(const google::protobuf::RepeatedPtrField<gp::FieldDescriptorProto>& extensions, bool proto3) {
        for (const auto& ext : extensions) {
            std::string extendee = ext.extendee();
            if (!extendee.empty() && extendee[0] != '.') extendee = "." + extendee;
            PbField field = MakeField(ext, proto3, 0);
            std::vector<PbField>& kept = m_extensions[extendee];
            std::erase_if(kept, [&](const PbField& f) { return f.number == field.number || f.name == field.name; });
            kept.push_back(field);
            auto it = m_types.find(extendee);
            if (it == m_types.end() || it->second->isEnum) continue;
            auto t = std::make_unique<PbType>(*it->second);
            std::erase_if(t->fields, [&](const PbField& f) { return f.number == field.number || f.name == field.name; });
            t->fields.push_back(std::move(field));
            IndexFields(*t);
            Put(std::move(t));
        }
    }

    void AddNestedExtensions(const gp::DescriptorProto& m, bool proto3) {
        AddExtensions(m.extension(), proto3);
        for (const auto& n : m.nested_type()) AddNestedExtensions(n, proto3);
    }
};

// Every message, enum, enum value and field of a loaded file must have a name.
bool FieldsNamed(const google::protobuf::RepeatedPtrField<gp::FieldDescriptorProto>& fields) {
    return std::all_of(fields.begin(), fields.end(), [](const auto& f) { return !f.name().empty(); });
}

bool EnumNamed(const gp::EnumDescriptorProto& e) {
    return !e.name().empty() &&
           std::all_of(e.value().begin(), e.value().end(), [](const auto& v) { return !v.name().empty(); });
}

bool MessageNamed(const gp::DescriptorProto& m) {
    return !m.name().empty() && FieldsNamed(m.field()) && FieldsNamed(m.extension()) &&
           std::all_of(m.enum_type().begin(), m.enum_type().end(), EnumNamed) &&
           std::all_of(m.nested_type().begin(), m.nested_type().end(), MessageNamed);
}

bool FileNamed(const gp::FileDescriptorProto& f) {
    return FieldsNamed(f.extension()) && std::all_of(f.enum_type().begin(), f.enum_type().end(), EnumNamed) &&
           std::all_of(f.message_type().begin(), f.message_type().end(), MessageNamed);
}

// Reads the bytes of a message of type d, descending into its message fields; false with the
// reader at the value (or tag) that is cut short or malformed.
bool WalkMessage(WireReader& r, const gp::Descriptor* d, int depth) {
    while (r.Left()) {
        const char* at = r.pos;
        uint64_t tag;
        if (!r.ReadVarint(tag)) return false;
        int wt = static_cast<int>(tag & 7);
        const gp::FieldDescriptor* f = d->FindFieldByNumber(static_cast<int>(tag >> 3));
        at = r.pos;
        if (f && f->type() == gp::FieldDescriptor::TYPE_MESSAGE && wt == WIRE_BYTES && depth < 100) {
            std::string_view bytes;
            if (!r.ReadBytes(bytes)) return false;
            WireReader inner(bytes.data(), bytes.data() + bytes.size());
            inner.begin = r.begin;
            if (!WalkMessage(inner, f->message_type(), depth + 1)) {
                r.pos = inner.pos;
                return false;
            }
            continue;
        }
        if (!r.Skip(wt)) {
            r.pos = at;
            return false;
        }
    }
    return true;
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
    FileLoader(m_types, m_retired, m_extensions, m_removed).Add(file);
    m_generation = NextGeneration();
}

bool PbSchema::Load(std::string_view data, size_t& pos) {
    PbQuietProtobufLog quiet;
    gp::FileDescriptorSet set;
    WireReader r(data.data(), data.data() + data.size());
    if (!WalkMessage(r, gp::FileDescriptorSet::descriptor(), 0)) {
        pos = r.Offset();
        return false;
    }
    if (data.size() > 0x7FFFFFFF || !set.ParseFromArray(data.data(), static_cast<int>(data.size())) ||
        !std::all_of(set.file().begin(), set.file().end(), FileNamed)) {
        pos = data.size();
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
    m_extensions.erase(key);
    m_removed.insert(key);
    m_generation = NextGeneration();
}

bool PbSchema::RemoveField(std::string_view typeName, const std::string& fieldName) {
    const PbType* old = Find(typeName);
    if (!old || old->isEnum || !old->FieldByName(fieldName)) return false;
    auto t = std::make_unique<PbType>(*old);
    std::erase_if(t->fields, [&](const PbField& f) { return f.name == fieldName; });
    IndexFields(*t);
    auto ext = m_extensions.find(t->name);
    if (ext != m_extensions.end())
        std::erase_if(ext->second, [&](const PbField& f) { return f.name == fieldName; });
    auto& slot = m_types[t->name];
    m_retired.push_back(std::move(slot));
    slot = std::move(t);
    m_generation = NextGeneration();
    return true;
}

void PbSchema::Clear() {
    for (auto& [name, t] : m_types) m_retired.push_back(std::move(t));
    m_types.clear();
    m_extensions.clear();
    m_removed.clear();
    m_generation = NextGeneration();
}

}  // namespace keel::luamods
