// `keel nrbf dump` and `keel xml dump`: decode a file and print it as JSON.
#include "app/nrbf_command.h"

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

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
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

CLI::App* AddDump(CLI::App& parent, bool requireAs, int (*run)(const std::string&, const std::string&, std::ostream&, std::ostream&)) {
    auto opts = std::make_shared<DumpOptions>();
    CLI::App* dump = parent.add_subcommand("dump", "print FILE as JSON");
    CLI::Option* as = dump->add_option("--as", opts->as, "decode as this class")
                          ->check(CLI::IsMember({"AssetBundleConfig", "BuffData"}));
    if (requireAs) as->required();
    dump->add_option("FILE", opts->file, "the file to decode")->required();
    dump->callback([opts, run] {
        int rc = run(opts->file, opts->as, std::cout, std::cerr);
        if (rc != 0) throw CLI::RuntimeError(rc);
    });
    return dump;
}

}  // namespace

int RunNrbfDump(const std::string& file, const std::string& as, std::ostream& out, std::ostream& err) {
    std::optional<std::string> bytes = ReadFile(file);
    if (!bytes) {
        err << file << ": cannot read the file\n";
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
    std::optional<std::string> text = ReadFile(file);
    if (!text) {
        err << file << ": cannot read the file\n";
        return 1;
    }
    if (as == "AssetBundleConfig") return Print(shell::AssetBundleConfig::FromXml(*text), file, out, err);
    if (as == "BuffData") return Print(shell::BuffData::FromXml(*text), file, out, err);
    err << file << ": --as AssetBundleConfig or --as BuffData is required\n";
    return 1;
}

void AddNrbfCommands(CLI::App& app) {
    CLI::App* nrbf = app.add_subcommand("nrbf", "inspect .NET binary (NRBF) streams");
    nrbf->require_subcommand(1);
    AddDump(*nrbf, false, RunNrbfDump);
    CLI::App* xml = app.add_subcommand("xml", "inspect XML forms of configurations and tables");
    xml->require_subcommand(1);
    AddDump(*xml, true, RunXmlDump);
}

}  // namespace keel::app
