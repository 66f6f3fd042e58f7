// `keel nrbf dump` and `keel xml dump`: decode a file and print it as JSON.
#include "app/nrbf_command.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "platform/formats/nrbf.h"
#include "shell/resource/asset_bundle_config.h"
#include "shell/resource/buff_data.h"

namespace keel::app {
namespace {

// The file's bytes (at most limit of them); nullopt with *error when it is not a readable file.
std::optional<std::string> ReadFile(const std::string& path, std::string* error,
                                    size_t limit = std::string::npos) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        *error = std::filesystem::exists(path, ec) ? "not a file" : "no such file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char piece[1 << 16];
    while (in && bytes.size() < limit) {
        in.read(piece, static_cast<std::streamsize>(std::min(sizeof piece, limit - bytes.size())));
        bytes.append(piece, static_cast<size_t>(in.gcount()));
    }
    if (in.bad() || (!in.eof() && bytes.size() < limit)) {
        *error = "cannot read the file";
        return std::nullopt;
    }
    return bytes;
}

// Prints the JSON of a decoded value or the error; returns the exit code.
template <class T>
int Print(const formats::Result<T>& value, const std::string& file, std::ostream& out, std::ostream& err) {
    if (!value.ok()) {
        err << file << ": " << value.status().message() << "\n";
        return 1;
    }
    out << value->ToJson(2) << "\n";
    return 0;
}

struct DumpOptions {
    std::string as;
    std::string file;
};

CLI::App* AddDump(CLI::App& parent, bool requireAs, int* exitCode,
                  int (*run)(const std::string&, const std::string&, std::ostream&, std::ostream&)) {
    auto opts = std::make_shared<DumpOptions>();
    CLI::App* dump = parent.add_subcommand("dump", "print FILE as JSON");
    CLI::Option* as = dump->add_option("--as", opts->as, "decode as this class")
                          ->check(CLI::IsMember({"AssetBundleConfig", "BuffData"}));
    if (requireAs) as->required();
    dump->add_option("FILE", opts->file, "the file to decode")->required();
    dump->callback([opts, run, exitCode] { *exitCode = run(opts->file, opts->as, std::cout, std::cerr); });
    return dump;
}

}  // namespace

int RunNrbfDump(const std::string& file, const std::string& as, std::ostream& out, std::ostream& err) {
    // A file that does not open as a stream is refused from its first bytes, unread.
    std::string error;
    std::optional<std::string> head = ReadFile(file, &error, formats::nrbf::HEADER_SIZE);
    formats::Status header = head ? formats::nrbf::CheckHeader(std::span(
                                        reinterpret_cast<const uint8_t*>(head->data()), head->size()))
                                  : formats::Status::Ok();
    if (!header.ok()) {
        err << file << ": " << header.message() << "\n";
        return 1;
    }
    std::optional<std::string> bytes = head ? ReadFile(file, &error) : std::nullopt;
    if (!bytes) {
        err << file << ": " << error << "\n";
        return 1;
    }
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    if (as == "AssetBundleConfig") return Print(shell::AssetBundleConfig::FromNrbf(data), file, out, err);
    if (as == "BuffData") return Print(shell::BuffData::FromNrbf(data), file, out, err);
    formats::Result<formats::nrbf::Graph> graph = formats::nrbf::Read(data);
    if (!graph.ok()) {
        err << file << ": " << graph.status().message() << "\n";
        return 1;
    }
    out << formats::nrbf::DumpJson(graph.value(), 2) << "\n";
    return 0;
}

int RunXmlDump(const std::string& file, const std::string& as, std::ostream& out, std::ostream& err) {
    std::string error;
    std::optional<std::string> text = ReadFile(file, &error);
    if (!text) {
        err << file << ": " << error << "\n";
        return 1;
    }
    if (as == "AssetBundleConfig") return Print(shell::AssetBundleConfig::FromXml(*text), file, out, err);
    if (as == "BuffData") return Print(shell::BuffData::FromXml(*text), file, out, err);
    err << file << ": --as AssetBundleConfig or --as BuffData is required\n";
    return 1;
}

void AddNrbfCommands(CLI::App& app, int* exitCode) {
    CLI::App* nrbf = app.add_subcommand("nrbf", "inspect .NET binary (NRBF) streams");
    nrbf->require_subcommand(1);
    AddDump(*nrbf, false, exitCode, RunNrbfDump);
    CLI::App* xml = app.add_subcommand("xml", "inspect XML forms of configurations and tables");
    xml->require_subcommand(1);
    AddDump(*xml, true, exitCode, RunXmlDump);
}

}  // namespace keel::app
