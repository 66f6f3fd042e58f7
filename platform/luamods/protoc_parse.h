#pragma once
// ProtocParse: one .proto text to a FileDescriptorProto with libprotobuf's parser, its grammar
// loosened where .proto files in use are looser: a statement's ';' may be missing, and a bool
// default may be any identifier (kept as written).
//
//   std::string error = ProtocParse(text, "a.proto", file, locations);   // "" or "a.proto:3:7: ..."
//
// Names are left as written; ProtocResolver resolves them. Any thread, though libprotobuf's log
// is silenced process-wide meanwhile (PbQuietProtobufLog).

#include <string>

namespace google::protobuf {
class FileDescriptorProto;
namespace compiler { class SourceLocationTable; }
}  // namespace google::protobuf

namespace keel::luamods {

// "file:line:column: " for the parser's 0-based line and column.
std::string ProtocAt(const std::string& file, int line, int column);
// Parses text as file `name` into file (and where its definitions are into locations); "" or
// the first error.
std::string ProtocParse(const std::string& text, const std::string& name, google::protobuf::FileDescriptorProto& file,
                        google::protobuf::compiler::SourceLocationTable& locations);

}  // namespace keel::luamods
