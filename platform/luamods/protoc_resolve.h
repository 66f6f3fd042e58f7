#pragma once
// ProtocResolver: finishes .proto files the parser produced, as a compiler's linking step does,
// without a descriptor pool's validation: type names become full names (".pkg.Msg") with the
// field type message or enum, extendees resolve, and option assignments become option fields
// (custom options as the unknown fields of their number).
//
//   ProtocResolver r(unknownType);            // asked for names no file defines
//   for (auto& f : files) r.AddSymbols(f.proto, &f.locations);
//   std::string error = r.Resolve(file, locations);   // "" or "a.proto:3:12: ..."
//
// Checks only what would lose data: a name defined twice, a field number or name used twice in
// a message. Any thread; the protos and location tables must outlive the resolver.

#include <functional>
#include <map>
#include <string>

namespace google::protobuf {
class DescriptorProto;
class EnumDescriptorProto;
class FieldDescriptorProto;
class FileDescriptorProto;
class Message;
namespace compiler { class SourceLocationTable; }
}  // namespace google::protobuf

namespace keel::luamods {

class ProtocResolver {
public:
    // Given a type name no file defines (as written), sets the full name to use and whether it
    // is an enum; false when the name is to be reported as an error.
    using UnknownType = std::function<bool(const std::string& name, std::string& fullName, bool& isEnum)>;

    explicit ProtocResolver(UnknownType unknownType) : m_unknownType(std::move(unknownType)) {}

    // Makes the definitions of a file known; "" or an error for a name defined twice.
    std::string AddSymbols(const google::protobuf::FileDescriptorProto& file,
                           const google::protobuf::compiler::SourceLocationTable* locations);
    // Resolves a file parsed from text in place; "" or the first error.
    std::string Resolve(google::protobuf::FileDescriptorProto& file,
                        const google::protobuf::compiler::SourceLocationTable& locations);

private:
    enum class Kind { Package, Message, Enum, Extension };
    struct Symbol {
        Kind kind;
        const google::protobuf::Message* node;   // its descriptor proto (none for packages)
        std::string file;
    };

    UnknownType m_unknownType;
    std::map<std::string, Symbol> m_symbols;
    // Set while resolving one file.
    std::string m_fileName;
    const google::protobuf::compiler::SourceLocationTable* m_locations = nullptr;

    std::string Define(const std::string& name, Kind kind, const google::protobuf::Message* node,
                       const std::string& file, const google::protobuf::compiler::SourceLocationTable* locations);
    std::string AddMessageSymbols(const std::string& scope, const google::protobuf::DescriptorProto& m,
                                  const std::string& file,
                                  const google::protobuf::compiler::SourceLocationTable* locations);
    // The full name `name` (as written in `scope`) refers to, of one of the kinds; "" if none.
    std::string Lookup(const std::string& name, const std::string& scope, bool types, bool extensions) const;
    std::string ResolveTypeName(std::string& typeName, const std::string& scope, const google::protobuf::Message& at,
                                int location, bool* isEnum);
    std::string ResolveField(google::protobuf::FieldDescriptorProto& f, const std::string& scope);
    std::string ResolveMessage(google::protobuf::DescriptorProto& m, const std::string& scope);
    std::string InterpretAll(google::protobuf::DescriptorProto& m, const std::string& scope);
    std::string InterpretEnum(google::protobuf::EnumDescriptorProto& e, const std::string& scope);
    std::string Interpret(google::protobuf::Message& options, const std::string& scope);
    std::string CheckFields(const google::protobuf::DescriptorProto& m);
    std::string Where(const google::protobuf::Message& node, int location) const;
};

}  // namespace keel::luamods
