// ProtocParse: .proto text to a FileDescriptorProto, with the parser's grammar loosened.
#include "platform/luamods/protoc_parse.h"

#include <cctype>
#include <set>
#include <vector>

#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include "platform/luamods/pb_schema.h"

namespace keel::luamods {

namespace gp = google::protobuf;

std::string ProtocAt(const std::string& name, int line, int column) {
    return name + ":" + std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": ";
}

namespace {

class TextErrors : public gp::io::ErrorCollector {
public:
    explicit TextErrors(const std::string& name) : m_name(name) {}
    std::string first;
    int line = 0, column = 0;
    std::string message;   // of the first error
    void AddError(int atLine, gp::io::ColumnNumber atColumn, const std::string& text) override {
        if (!first.empty()) return;
        first = ProtocAt(m_name, atLine, atColumn) + text;
        line = atLine;
        column = atColumn;
        message = text;
    }

private:
    const std::string& m_name;
};

// The byte offset of a 0-based line and column as the tokenizer counts them (a tab advances the
// column to the next multiple of 8).
size_t OffsetOf(const std::string& text, int line, int column) {
    size_t i = 0;
    for (int l = 0; l < line && i < text.size(); ++i)
        if (text[i] == '\n') ++l;
    for (int c = 0; i < text.size() && text[i] != '\n' && c < column; ++i)
        c = text[i] == '\t' ? c + 8 - c % 8 : c + 1;
    return i;
}

// Where the grammar of .proto files in the wild is looser than the parser's: a statement's ';'
// may be missing, and a bool default may be any identifier (kept as written). Mends the text at
// the parser's first error when it is one of these; false otherwise.
struct LooseGrammar {
    struct BoolDefault {
        int line, column;
        std::string text;
    };
    std::vector<BoolDefault> boolDefaults;
    std::set<size_t> mended;

    bool Mend(std::string& text, const TextErrors& errors) {
        size_t at = OffsetOf(text, errors.line, errors.column);
        if (!mended.insert(at).second) return false;
        if (errors.message == "Expected \";\".") {
            text.insert(at, ";");
            return true;
        }
        if (errors.message == "Expected \"true\" or \"false\".") {
            size_t end = at;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
            if (end == at) return false;
            boolDefaults.push_back({errors.line, errors.column, text.substr(at, end - at)});
            text.replace(at, end - at, "false");
            return true;
        }
        return false;
    }

    // Puts the bool defaults back as written.
    void Restore(gp::FileDescriptorProto& file, const gp::compiler::SourceLocationTable& locations) const {
        if (boolDefaults.empty()) return;
        for (auto& f : *file.mutable_extension()) Restore(f, locations);
        for (auto& m : *file.mutable_message_type()) Restore(m, locations);
    }

private:
    void Restore(gp::DescriptorProto& m, const gp::compiler::SourceLocationTable& locations) const {
        for (auto& f : *m.mutable_field()) Restore(f, locations);
        for (auto& f : *m.mutable_extension()) Restore(f, locations);
        for (auto& n : *m.mutable_nested_type()) Restore(n, locations);
    }
    void Restore(gp::FieldDescriptorProto& f, const gp::compiler::SourceLocationTable& locations) const {
        int line, column;
        if (!f.has_default_value() ||
            !locations.Find(&f, gp::DescriptorPool::ErrorCollector::DEFAULT_VALUE, &line, &column))
            return;
        for (const auto& d : boolDefaults)
            if (d.line == line && d.column == column) f.set_default_value(d.text);
    }
};

}  // namespace

std::string ProtocParse(const std::string& original, const std::string& name, gp::FileDescriptorProto& file,
                        gp::compiler::SourceLocationTable& locations) {
    PbQuietProtobufLog quiet;   // a file without a syntax line is normal here
    std::string text = original;
    LooseGrammar loose;
    for (;;) {
        file.Clear();
        locations.Clear();
        gp::io::ArrayInputStream input(text.data(), static_cast<int>(text.size()));
        TextErrors errors(name);
        gp::io::Tokenizer tokenizer(&input, &errors);
        gp::compiler::Parser parser;
        parser.RecordErrorsTo(&errors);
        parser.RecordSourceLocationsTo(&locations);
        if (parser.Parse(&tokenizer, &file) && errors.first.empty()) break;
        if (!errors.first.empty() && loose.Mend(text, errors)) continue;
        return errors.first.empty() ? name + ": syntax error" : errors.first;
    }
    loose.Restore(file, locations);
    file.set_name(name);
    return {};
}

}  // namespace keel::luamods
