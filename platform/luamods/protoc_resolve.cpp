// Name resolution and option interpretation of parsed .proto files.
#include "platform/luamods/protoc_resolve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/unknown_field_set.h>

#include "platform/luamods/pb_wire.h"

namespace keel::luamods {

namespace gp = google::protobuf;
using Location = gp::DescriptorPool::ErrorCollector::ErrorLocation;

namespace {

// Symbol keys and resolved type names start with a dot (".a.B"), while error texts and descriptor
// full names do not ("a.B"). This converts the first form to the second and leaves a name without
// a dot as it is.
std::string WithoutDot(const std::string& name) { return !name.empty() && name[0] == '.' ? name.substr(1) : name; }

// Rebuilds the option name as it was written, for error texts: an extension part gets its
// parentheses back, so the parts my.ext (extension) and sub give "(my.ext).sub".
std::string OptionName(const gp::UninterpretedOption& u) {
    std::string name;
    for (const auto& part : u.name()) {
        if (!name.empty()) name += ".";
        name += part.is_extension() ? "(" + part.name_part() + ")" : part.name_part();
    }
    return name;
}

// The integer an option value gives, when it gives one.
bool OptionInt(const gp::UninterpretedOption& u, int64_t& v) {
    // The parser holds a positive value as uint64_t, so one above INT64_MAX wraps to negative
    // here. Callers storing a 64-bit unsigned value cast it back and get the same bits:
    // 18446744073709551615 becomes -1, then 18446744073709551615 again.
    if (u.has_positive_int_value()) v = static_cast<int64_t>(u.positive_int_value());
    else if (u.has_negative_int_value()) v = u.negative_int_value();
    else return false;
    return true;
}

// Accepts integers as well as decimals, so a float option may be written as 1. Positive integers
// are read directly as unsigned, since going through OptionInt would turn the largest ones
// negative; OptionInt is left to supply the negative ones. Leaves v untouched when it returns
// false.
bool OptionDouble(const gp::UninterpretedOption& u, double& v) {
    int64_t i;
    if (u.has_double_value()) v = u.double_value();
    else if (u.has_positive_int_value()) v = static_cast<double>(u.positive_int_value());
    else if (OptionInt(u, i)) v = static_cast<double>(i);
    else if (u.identifier_value() == "inf") v = HUGE_VAL;
    else if (u.identifier_value() == "nan") v = NAN;
    else return false;
    return true;
}

}  // namespace

std::string ProtocResolver::Where(const gp::Message& node, int location) const {
    int line, column;
    if (m_locations && m_locations->Find(&node, static_cast<Location>(location), &line, &column))
        return m_fileName + ":" + std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": ";
    // With no table, or no entry for this node, the message still names the file.
    return m_fileName + ": ";
}

// Adds one symbol, or returns the error text when the name is taken. The node is stored as a plain
// pointer that Interpret later dereferences, so the parsed files must stay alive and unmoved while
// the resolver is in use.
std::string ProtocResolver::Define(const std::string& name, Kind kind, const gp::Message* node, const std::string& file,
                                   const gp::compiler::SourceLocationTable* locations) {
    // emplace leaves an existing entry alone, so after a clash the first definition stays in the
    // table.
    auto [it, fresh] = m_symbols.emplace(name, Symbol{kind, node, file});
    // Several files may share a package, so a package meeting a package is no clash; a package
    // meeting a message, enum or extension is.
    if (fresh || (kind == Kind::Package && it->second.kind == Kind::Package)) return {};
    // Where reads the current file and table from these members, so they must be switched to the
    // file being added before the message is built.
    m_fileName = file;
    m_locations = locations;
    return (node ? Where(*node, Location::NAME) : file + ": ") + "\"" + WithoutDot(name) + "\" is already defined.";
}

// Enters a message and, recursively, what is declared inside it. With scope ".a", message M and
// its enum E become ".a.M" and ".a.M.E". Fields are not entered; CheckFields looks for duplicates
// among them. After the first error nothing more is added, but symbols already entered remain.
std::string ProtocResolver::AddMessageSymbols(const std::string& scope, const gp::DescriptorProto& m,
                                              const std::string& file,
                                              const gp::compiler::SourceLocationTable* locations) {
    std::string name = scope + "." + m.name();
    std::string error = Define(name, Kind::Message, &m, file, locations);
    for (const auto& e : m.enum_type())
        if (error.empty()) error = Define(name + "." + e.name(), Kind::Enum, &e, file, locations);
    for (const auto& x : m.extension())
        if (error.empty()) error = Define(name + "." + x.name(), Kind::Extension, &x, file, locations);
    for (const auto& n : m.nested_type())
        if (error.empty()) error = AddMessageSymbols(name, n, file, locations);
    return error;
}

// Enters the definitions of one file. Names from other files resolve through the table only if
// those files were added before Resolve runs; otherwise type names fall to m_unknownType, and
// custom options are reported as unknown.
std::string ProtocResolver::AddSymbols(const gp::FileDescriptorProto& file,
                                       const gp::compiler::SourceLocationTable* locations) {
    std::string scope;
    std::string error;
    if (!file.package().empty()) {
        // Each prefix of the package becomes a symbol of its own: "a.b" defines ".a", then ".a.b".
        // Lookup tests the first part of a relative name by itself, so without the prefixes "b.T"
        // could not be found from inside package a. The last pass leaves scope at the full
        // package.
        for (size_t start = 0;;) {
            size_t dot = file.package().find('.', start);
            scope = "." + file.package().substr(0, dot);
            error = Define(scope, Kind::Package, nullptr, file.name(), locations);
            if (!error.empty() || dot == std::string::npos) break;
            start = dot + 1;
        }
    }
    for (const auto& e : file.enum_type())
        if (error.empty()) error = Define(scope + "." + e.name(), Kind::Enum, &e, file.name(), locations);
    for (const auto& x : file.extension())
        if (error.empty()) error = Define(scope + "." + x.name(), Kind::Extension, &x, file.name(), locations);
    for (const auto& m : file.message_type())
        if (error.empty()) error = AddMessageSymbols(scope, m, file.name(), locations);
    return error;
}

// Finds the full dotted name for a reference, or "" when nothing matches. The two flags select
// which kinds count, so a package or an extension never satisfies a search for a type. The scope
// must be empty or start with a dot.
std::string ProtocResolver::Lookup(const std::string& name, const std::string& scope, bool types,
                                   bool extensions) const {
    auto wanted = [&](const std::string& full) {
        auto it = m_symbols.find(full);
        if (it == m_symbols.end()) return false;
        Kind k = it->second.kind;
        return (types && (k == Kind::Message || k == Kind::Enum)) || (extensions && k == Kind::Extension);
    };
    // A leading dot means the name is already full, so no scopes are searched.
    if (!name.empty() && name[0] == '.') return wanted(name) ? name : std::string();
    std::string first = name.substr(0, name.find('.'));
    // Innermost scope first: the first scope defining the name's first part that also defines
    // the whole name wins.
    for (std::string s = scope;;) {
        // For "b.T" in scope ".a.b", the first pass tests ".a.b.b" and fails; the next, with ".a",
        // finds ".a.b" and then accepts ".a.b.T".
        if (m_symbols.count(s + "." + first) && wanted(s + "." + name)) return s + "." + name;
        if (s.empty()) break;
        // Drops the innermost part: ".a.M" to ".a" to "". The empty scope is still tried once, for
        // names outside a package. A scope without its leading dot would never shrink to empty,
        // and the loop would not end.
        s = s.substr(0, s.rfind('.'));
    }
    return {};
}

// Replaces typeName with its full, dotted form; on error it stays as written, which the message
// relies on. isEnum may be null when the caller does not care which kind was found.
std::string ProtocResolver::ResolveTypeName(std::string& typeName, const std::string& scope, const gp::Message& at,
                                            int location, bool* isEnum) {
    std::string full = Lookup(typeName, scope, true, false);
    bool enumType = false;
    if (!full.empty()) {
        // The table is asked first; the m_unknownType callback, if set, sees only names the table
        // lacks and supplies both the full name and whether it is an enum.
        enumType = m_symbols.at(full).kind == Kind::Enum;
    } else if (!m_unknownType || !m_unknownType(typeName, full, enumType)) {
        return Where(at, location) + "\"" + typeName + "\" is not defined.";
    } else if (full.empty() || full[0] != '.') {
        // The callback may answer without the leading dot; "x.Y" is stored as ".x.Y", the form the
        // rest of the resolver expects.
        full = "." + full;
    }
    if (isEnum) *isEnum = enumType;
    typeName = full;
    return {};
}

// Scalar fields carry no type name and pass through unchanged. For named types the parser cannot
// tell a message from an enum, so the type is filled in here, once the name is resolved.
std::string ProtocResolver::ResolveField(gp::FieldDescriptorProto& f, const std::string& scope) {
    if (f.has_type_name()) {
        bool isEnum = false;
        std::string error = ResolveTypeName(*f.mutable_type_name(), scope, f, Location::TYPE, &isEnum);
        if (!error.empty()) return error;
        // A group also has a type name but already has its own type, which must survive because
        // groups are encoded differently from messages.
        if (!f.has_type() || f.type() == gp::FieldDescriptorProto::TYPE_MESSAGE ||
            f.type() == gp::FieldDescriptorProto::TYPE_ENUM)
            f.set_type(isEnum ? gp::FieldDescriptorProto::TYPE_ENUM : gp::FieldDescriptorProto::TYPE_MESSAGE);
    }
    // Extensions go through this method too; the extended message is looked up from the scope
    // where the extension is declared, not from the extended message.
    if (f.has_extendee()) return ResolveTypeName(*f.mutable_extendee(), scope, f, Location::EXTENDEE, nullptr);
    return {};
}

// Fields are resolved from inside the message, so a type nested in it wins over one of the same
// name further out.
std::string ProtocResolver::ResolveMessage(gp::DescriptorProto& m, const std::string& scope) {
    std::string name = scope + "." + m.name();
    for (auto& f : *m.mutable_field())
        if (std::string error = ResolveField(f, name); !error.empty()) return error;
    for (auto& x : *m.mutable_extension())
        if (std::string error = ResolveField(x, name); !error.empty()) return error;
    for (auto& n : *m.mutable_nested_type())
        if (std::string error = ResolveMessage(n, name); !error.empty()) return error;
    return {};
}

// Rejects a field number or name used twice in one message, then descends into nested messages.
// Extensions are not compared. The error points at the later field, and for a number it also names
// the earlier one, which is why the map keeps field pointers.
std::string ProtocResolver::CheckFields(const gp::DescriptorProto& m) {
    std::map<int, const gp::FieldDescriptorProto*> numbers;
    std::set<std::string> names;
    for (const auto& f : m.field()) {
        auto [it, fresh] = numbers.emplace(f.number(), &f);
        if (!fresh)
            return Where(f, Location::NUMBER) + "Field number " + std::to_string(f.number()) +
                   " has already been used in \"" + m.name() + "\" by field \"" + it->second->name() + "\".";
        if (!names.insert(f.name()).second)
            return Where(f, Location::NAME) + "\"" + f.name() + "\" is already defined in \"" + m.name() + "\".";
    }
    for (const auto& n : m.nested_type())
        if (std::string error = CheckFields(n); !error.empty()) return error;
    return {};
}

// Moves the option assignments of an options message into its fields; custom options become
// unknown fields, numbered and typed as their extension.
std::string ProtocResolver::Interpret(gp::Message& options, const std::string& scope) {
    const gp::Descriptor* d = options.GetDescriptor();
    const gp::Reflection* refl = options.GetReflection();
    const gp::FieldDescriptor* list = d->FindFieldByName("uninterpreted_option");
    // An options type without this list has nothing to interpret.
    if (!list) return {};
    int count = refl->FieldSize(options, list);
    for (int i = 0; i < count; ++i) {
        const auto& u = static_cast<const gp::UninterpretedOption&>(refl->GetRepeatedMessage(options, list, i));
        std::string where = Where(u, Location::OPTION_NAME);
        std::string name = OptionName(u);
        std::string badValue = where + "Value of option \"" + name + "\" does not fit its type.";
        // The limit is on parts, not dots: "(my.pkg.ext)" is a single part and passes, while
        // "(ext).sub" has two and is refused.
        if (u.name_size() != 1) return where + "Option \"" + name + "\": only plain names are supported.";
        int64_t iv = 0;
        double dv = 0;
        if (!u.name(0).is_extension()) {
            // Built-in options are fields of the options message itself and are set by reflection.
            // Repeated and message-typed ones are reported as unknown too. Assigning the same
            // option twice keeps the last value.
            const gp::FieldDescriptor* fd = d->FindFieldByName(u.name(0).name_part());
            if (!fd || fd->is_repeated() || fd->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE)
                return where + "Option \"" + name + "\" unknown.";
            switch (fd->cpp_type()) {
            case gp::FieldDescriptor::CPPTYPE_BOOL:
                if (u.identifier_value() != "true" && u.identifier_value() != "false") return badValue;
                refl->SetBool(&options, fd, u.identifier_value() == "true");
                break;
            case gp::FieldDescriptor::CPPTYPE_ENUM: {
                const gp::EnumValueDescriptor* v = fd->enum_type()->FindValueByName(u.identifier_value());
                if (!v) return badValue;
                refl->SetEnum(&options, fd, v);
                break;
            }
            case gp::FieldDescriptor::CPPTYPE_INT32:
                if (!OptionInt(u, iv)) return badValue;
                refl->SetInt32(&options, fd, static_cast<int32_t>(iv));
                break;
            case gp::FieldDescriptor::CPPTYPE_INT64:
                if (!OptionInt(u, iv)) return badValue;
                refl->SetInt64(&options, fd, iv);
                break;
            case gp::FieldDescriptor::CPPTYPE_UINT32:
                if (!OptionInt(u, iv)) return badValue;
                refl->SetUInt32(&options, fd, static_cast<uint32_t>(iv));
                break;
            case gp::FieldDescriptor::CPPTYPE_UINT64:
                if (!OptionInt(u, iv)) return badValue;
                // Undoes the wrap made by OptionInt, so the whole unsigned range arrives intact.
                refl->SetUInt64(&options, fd, static_cast<uint64_t>(iv));
                break;
            case gp::FieldDescriptor::CPPTYPE_FLOAT:
            case gp::FieldDescriptor::CPPTYPE_DOUBLE:
                if (!OptionDouble(u, dv)) return badValue;
                if (fd->cpp_type() == gp::FieldDescriptor::CPPTYPE_FLOAT) refl->SetFloat(&options, fd, static_cast<float>(dv));
                else refl->SetDouble(&options, fd, dv);
                break;
            default:
                // Only string fields reach this case: messages were refused above and the other
                // types have their own cases.
                if (!u.has_string_value()) return badValue;
                refl->SetString(&options, fd, u.string_value());
            }
            continue;
        }
        // Custom options are searched from the innermost scope outwards, like types, but
        // m_unknownType is not asked: the value can be encoded only if the extension's definition
        // is in the table.
        std::string full = Lookup(u.name(0).name_part(), scope, false, true);
        if (full.empty()) return where + "Option \"" + name + "\" unknown.";
        // The cast holds because symbols of kind Extension are entered with a FieldDescriptorProto
        // as their node.
        const auto& ext = static_cast<const gp::FieldDescriptorProto&>(*m_symbols.at(full).node);
        // An extension of FieldOptions, say, cannot be used on a message. The extendee is compared
        // as a full name, so an extension whose extendee was written in a shorter form must have
        // been through ResolveField first.
        if (WithoutDot(ext.extendee()) != d->full_name())
            return where + "Option \"" + name + "\" does not extend " + d->full_name() + ".";
        gp::UnknownFieldSet* unknown = refl->MutableUnknownFields(&options);
        int number = ext.number();
        // For an extension with a named type, type() is meaningful only after ResolveField has set
        // it. Resolve does that for its own file before interpreting options; a file that declares
        // extensions used elsewhere has to be resolved before the files using them.
        switch (ext.type()) {
        case gp::FieldDescriptorProto::TYPE_BOOL:
            if (u.identifier_value() != "true" && u.identifier_value() != "false") return badValue;
            unknown->AddVarint(number, u.identifier_value() == "true");
            break;
        case gp::FieldDescriptorProto::TYPE_ENUM: {
            // The enum's values are needed to turn the identifier into a number, so an enum known
            // only through m_unknownType gives the bad value error.
            auto e = m_symbols.find(ext.type_name());
            if (e == m_symbols.end() || e->second.kind != Kind::Enum) return badValue;
            const auto& values = static_cast<const gp::EnumDescriptorProto&>(*e->second.node).value();
            auto v = std::find_if(values.begin(), values.end(), [&](const auto& ev) { return ev.name() == u.identifier_value(); });
            if (v == values.end()) return badValue;
            // Widened through int64_t so that a negative number is sign-extended: -1 becomes a
            // varint of 64 one bits, as protobuf encodes negative enum values.
            unknown->AddVarint(number, static_cast<uint64_t>(static_cast<int64_t>(v->number())));
            break;
        }
        case gp::FieldDescriptorProto::TYPE_INT32: case gp::FieldDescriptorProto::TYPE_INT64:
        case gp::FieldDescriptorProto::TYPE_UINT32: case gp::FieldDescriptorProto::TYPE_UINT64:
            if (!OptionInt(u, iv)) return badValue;
            unknown->AddVarint(number, static_cast<uint64_t>(iv));
            break;
        case gp::FieldDescriptorProto::TYPE_SINT32: case gp::FieldDescriptorProto::TYPE_SINT64:
            if (!OptionInt(u, iv)) return badValue;
            // The sint types use ZigZag on the wire, where -1 becomes 1 and 1 becomes 2; a plain
            // varint would be read back as another number.
            unknown->AddVarint(number, EncodeZigZag(iv));
            break;
        case gp::FieldDescriptorProto::TYPE_FIXED32: case gp::FieldDescriptorProto::TYPE_SFIXED32:
            if (!OptionInt(u, iv)) return badValue;
            // Signed and unsigned share this case because only the low 32 bits are stored: -1
            // becomes 0xFFFFFFFF.
            unknown->AddFixed32(number, static_cast<uint32_t>(iv));
            break;
        case gp::FieldDescriptorProto::TYPE_FIXED64: case gp::FieldDescriptorProto::TYPE_SFIXED64:
            if (!OptionInt(u, iv)) return badValue;
            unknown->AddFixed64(number, static_cast<uint64_t>(iv));
            break;
        case gp::FieldDescriptorProto::TYPE_FLOAT: {
            if (!OptionDouble(u, dv)) return badValue;
            float f = static_cast<float>(dv);
            uint32_t bits;
            // Fixed-width unknown fields take raw bits, so the float is copied bytewise, not
            // converted: 1.0 is stored as 0x3F800000, where a cast would store 1.
            std::memcpy(&bits, &f, 4);
            unknown->AddFixed32(number, bits);
            break;
        }
        case gp::FieldDescriptorProto::TYPE_DOUBLE: {
            if (!OptionDouble(u, dv)) return badValue;
            uint64_t bits;
            std::memcpy(&bits, &dv, 8);
            unknown->AddFixed64(number, bits);
            break;
        }
        case gp::FieldDescriptorProto::TYPE_STRING: case gp::FieldDescriptorProto::TYPE_BYTES:
            if (!u.has_string_value()) return badValue;
            unknown->AddLengthDelimited(number, u.string_value());
            break;
        default: return where + "Option \"" + name + "\": message values are not supported.";
        }
    }
    // Cleared only after every assignment has succeeded. On an early return the list is still
    // complete while some options are already stored, and a second run would append the custom
    // ones again.
    refl->ClearField(&options, list);
    return {};
}

// An enum opens no scope for option names: its own options and those of its values are looked up
// from the scope around it.
std::string ProtocResolver::InterpretEnum(gp::EnumDescriptorProto& e, const std::string& scope) {
    if (e.has_options())
        if (std::string error = Interpret(*e.mutable_options(), scope); !error.empty()) return error;
    for (auto& v : *e.mutable_value())
        if (v.has_options())
            if (std::string error = Interpret(*v.mutable_options(), scope); !error.empty()) return error;
    return {};
}

// Interprets the options of a message and of what it contains, all from inside the message, so an
// extension declared in it can be used by its short name. Once an error is set the remaining loops
// do no work, and the first error is returned.
std::string ProtocResolver::InterpretAll(gp::DescriptorProto& m, const std::string& scope) {
    std::string name = scope + "." + m.name();
    std::string error;
    if (m.has_options()) error = Interpret(*m.mutable_options(), name);
    for (auto& f : *m.mutable_field())
        if (error.empty() && f.has_options()) error = Interpret(*f.mutable_options(), name);
    for (auto& x : *m.mutable_extension())
        if (error.empty() && x.has_options()) error = Interpret(*x.mutable_options(), name);
    for (auto& o : *m.mutable_oneof_decl())
        if (error.empty() && o.has_options()) error = Interpret(*o.mutable_options(), name);
    for (auto& r : *m.mutable_extension_range())
        if (error.empty() && r.has_options()) error = Interpret(*r.mutable_options(), name);
    for (auto& e : *m.mutable_enum_type())
        if (error.empty()) error = InterpretEnum(e, name);
    for (auto& n : *m.mutable_nested_type())
        if (error.empty()) error = InterpretAll(n, name);
    return error;
}

std::string ProtocResolver::Resolve(gp::FileDescriptorProto& file, const gp::compiler::SourceLocationTable& locations) {
    // Where depends on both members throughout this call. The table is kept by pointer and stays
    // referenced after the return, until another Resolve or a clash in Define replaces it.
    m_fileName = file.name();
    m_locations = &locations;
    std::string scope = file.package().empty() ? "" : "." + file.package();
    std::string error;
    // Types come before options: Interpret reads the resolved type and extendee of extensions,
    // including those declared later in this same file, so both loops must finish first.
    for (auto& m : *file.mutable_message_type())
        if (error.empty()) error = ResolveMessage(m, scope);
    for (auto& x : *file.mutable_extension())
        if (error.empty()) error = ResolveField(x, scope);
    // Method types and service options are looked up from the package; the service name is not
    // part of the scope. Method options can be interpreted in the same pass because the file's
    // extensions are resolved by now.
    for (auto& s : *file.mutable_service()) {
        for (auto& method : *s.mutable_method()) {
            if (error.empty())
                error = ResolveTypeName(*method.mutable_input_type(), scope, method, Location::INPUT_TYPE, nullptr);
            if (error.empty())
                error = ResolveTypeName(*method.mutable_output_type(), scope, method, Location::OUTPUT_TYPE, nullptr);
            if (error.empty() && method.has_options()) error = Interpret(*method.mutable_options(), scope);
        }
        if (error.empty() && s.has_options()) error = Interpret(*s.mutable_options(), scope);
    }
    if (error.empty() && file.has_options()) error = Interpret(*file.mutable_options(), scope);
    for (auto& m : *file.mutable_message_type())
        if (error.empty()) error = InterpretAll(m, scope);
    for (auto& e : *file.mutable_enum_type())
        if (error.empty()) error = InterpretEnum(e, scope);
    for (auto& x : *file.mutable_extension())
        if (error.empty() && x.has_options()) error = Interpret(*x.mutable_options(), scope);
    // Duplicate fields are checked last, so an unresolved name or a bad option in the file is
    // reported in preference to them.
    for (const auto& m : file.message_type())
        if (error.empty()) error = CheckFields(m);
    return error;
}

}  // namespace keel::luamods
