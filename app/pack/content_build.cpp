// The content build: source tree to the update server's folder and the installed package.
#include "app/pack/content_build.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <vector>

#include "app/pack/asset_checks.h"
#include "app/pack/bundle_graph.h"
#include "app/pack/bundle_rules.h"
#include "app/pack/data_tables.h"
#include "app/pack/output_folders.h"
#include "app/pack/pack_error.h"
#include "app/pack/pack_files.h"
#include "app/pack/pack_layout.h"
#include "app/pack/resource_files.h"
#include "app/pack/script_bundles.h"
#include "platform/engine/asset_bundle_writer.h"
#include "platform/engine/asset_kinds.h"
#include "platform/engine/json_reader.h"
#include "shell/base/package_settings.h"
#include "shell/resource/asset_bundle_config.h"
#include "shell/resource/crc32.h"
#include "shell/update/update_signature.h"

namespace keel::app::pack {

namespace fs = std::filesystem;
using engine::AssetKind;

namespace {

// The outputs a build replaces, each marked as the build's own by MARKER_FILE.
const std::vector<std::string> OUTPUT_FOLDERS = {SERVER_DIR, PACKAGE_DIR};

struct SourceAsset {
    std::string path;   // the project path, "Assets/Res/..."
    std::string file;   // the source file
    std::string bytes;  // a data table's converted bytes; other assets stay in their files
    AssetKind kind = AssetKind::Text;
    size_t bundle = 0;       // index into the rules' bundles
    bool converted = false;  // a data table: bytes made from its XML form
};

void WriteBundle(const engine::AssetBundleWriter& writer, const fs::path& file) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::string error;
    if (ec || !writer.Write(file.string(), &error))
        throw PackError(file.string(), ec ? ec.message() : error);
}

void CheckJsonObject(const std::string& bytes, const fs::path& file) {
    std::string error;
    std::optional<nlohmann::json> j = engine::ReadJson(bytes, &error);
    if (!j) throw PackError(file.string(), "must be a JSON object: " + error);
    if (!j->is_object()) throw PackError(file.string(), "must be a JSON object");
}

class ContentBuild {
public:
    ContentBuild(const PackOptions& options, const fs::path& work)
        : m_src(options.source),
          m_luaSocket(options.luaSocketFolder),
          m_keyFile(options.signingKey),
          m_server(work / SERVER_DIR),
          m_package(work / PACKAGE_DIR),
          m_progress(options.progress) {}

    PackSummary Run() {
        BundleRules rules = BundleRules::Load(m_src / RULES_FILE);
        std::string version = CheckVersionText(ReadWholeFile(m_src / SOURCE_VERSION),
                                               (m_src / SOURCE_VERSION).string());
        std::vector<SourceAsset> assets = ReadAssets(rules);
        std::vector<engine::AssetBundleManifest::Entry> manifest = Dependencies(rules, assets);
        WriteResourceBundles(rules, assets, manifest);
        PackSummary summary = WriteScriptBundles();
        summary.bundles = rules.bundles().size();
        summary.assets = assets.size();

        std::vector<std::string> entries = ListFiles(m_server);
        std::string files = FileListText(m_server, entries);
        WriteWholeFile(m_server / VERSION_FILE, version);
        WriteWholeFile(m_server / FILES_FILE, files);
        std::optional<shell::SigningKey> key = ReadSigningKey();
        if (key)
            WriteWholeFile(m_server / shell::SIGNATURE_FILE,
                           shell::SignResourceSet(*key, version, files) + "\n");
        WritePackage(key ? key->publicHex : std::string());
        return summary;
    }

private:
    // Every file under Assets/ and every converted data table, sorted by path, each assigned to
    // its bundle, of its kind, checked.
    std::vector<SourceAsset> ReadAssets(const BundleRules& rules) {
        std::map<std::string, SourceAsset> byPath;
        auto add = [&](SourceAsset a) {
            std::string path = a.path, file = a.file;
            auto [it, fresh] = byPath.emplace(path, std::move(a));
            if (!fresh)
                throw PackError(
                    file, "listed twice: this file and " + it->second.file + " both give " + path);
        };
        fs::path assetDir = m_src / ASSETS_DIR;
        for (const std::string& rel : ListFiles(assetDir, m_src))
            add({std::string(ASSETS_DIR) + "/" + rel,
                 (assetDir / rel).string(),
                 {},
                 AssetKind::Text,
                 0,
                 false});
        fs::path tableDir = m_src / TABLES_DIR;
        for (const std::string& rel : ListFiles(tableDir, m_src)) {
            if (!engine::HasSuffix(rel, ".xml")) continue;
            fs::path file = tableDir / rel;
            add({DataTableAssetPath(file), file.string(), ConvertDataTable(file), AssetKind::Text,
                 0, true});
        }

        std::vector<SourceAsset> assets;
        std::vector<std::string> paths;
        for (auto& [path, a] : byPath) {
            if (!engine::AssetBundleWriter::IsValidName(path))
                throw PackError(a.file, "the file name is not valid UTF-8 (a bundle can't hold it)");
            paths.push_back(path);
            assets.push_back(std::move(a));
        }
        std::vector<size_t> holders = rules.Assign(paths);
        for (size_t i = 0; i < assets.size(); ++i) {
            SourceAsset& a = assets[i];
            a.bundle = holders[i];
            if (!a.converted) a.kind = rules.KindOf(a.path).value_or(KindFromName(a.path));
        }
        return assets;
    }

    // Checks every asset, follows its references, and gives each bundle its direct dependencies
    // (declared, or through a referenced asset held elsewhere). PackError on a cycle.
    std::vector<engine::AssetBundleManifest::Entry> Dependencies(
        const BundleRules& rules, const std::vector<SourceAsset>& assets) {
        std::map<std::string, const SourceAsset*> byPath;
        for (const SourceAsset& a : assets) byPath.emplace(a.path, &a);
        std::vector<std::string> names;
        for (const BundleRule& b : rules.bundles()) names.push_back(b.name);
        std::sort(names.begin(), names.end());
        BundleGraph graph(names);
        for (const BundleRule& b : rules.bundles())
            for (const std::string& dep : b.dependencies)
                graph.Add(b.name, dep, "declared in " + rules.file());

        for (size_t i = 0; i < assets.size(); ++i) {
            const SourceAsset& a = assets[i];
            Progress("checking", i, assets.size());
            // Text is taken as it is; other kinds are read one at a time for their check.
            AssetReferences refs;
            if (a.converted || a.kind != AssetKind::Text)
                refs = CheckAsset(a.file, a.kind, a.converted ? a.bytes : ReadWholeFile(a.file));
            const std::string& holder = rules.bundles()[a.bundle].name;
            auto find = [&](const std::string& path) {
                auto it = byPath.find(path);
                if (it == byPath.end())
                    throw PackError(a.file, "references the missing asset '" + path + "'");
                return it->second;
            };
            for (const std::string& path : refs.paths) {
                const std::string& other = rules.bundles()[find(path)->bundle].name;
                if (other != holder) graph.Add(holder, other, a.path + " references " + path);
            }
            for (const std::string& path : refs.sameBundle) {
                const std::string& other = rules.bundles()[find(path)->bundle].name;
                if (other != holder)
                    throw PackError(a.file, "'" + path + "' must be in this atlas's bundle '" +
                                                holder + "', not in '" + other + "'");
            }
        }
        graph.CheckAcyclic(rules.file());
        return graph.ManifestEntries();
    }

    // data/<bundle> for each rule, data/assetbundleconfig and the set's manifest data/data.
    void WriteResourceBundles(const BundleRules& rules, const std::vector<SourceAsset>& assets,
                              std::vector<engine::AssetBundleManifest::Entry> manifest) {
        std::map<std::string, std::vector<std::string>> all = AllDependencies(manifest);
        std::vector<engine::AssetBundleWriter> writers(rules.bundles().size());
        shell::AssetBundleConfig config;
        config.ABList.emplace();
        std::map<uint32_t, const SourceAsset*> keys;
        for (const SourceAsset& a : assets) {
            if (a.converted)
                writers[a.bundle].Add(a.path, a.kind, a.bytes);
            else
                writers[a.bundle].AddFile(a.path, a.kind, a.file);
            uint32_t crc = shell::Crc32::GetCrc32(a.path);
            auto [it, fresh] = keys.emplace(crc, &a);
            if (!fresh)
                throw PackError(a.file, "'" + a.path + "' and '" + it->second->path +
                                            "' have the same resource key " + std::to_string(crc) +
                                            "; rename one");
            const std::string& bundle = rules.bundles()[a.bundle].name;
            shell::ABBase entry;
            entry.Path = a.path;
            entry.Crc = crc;
            entry.ABName = bundle;
            entry.AssetName = a.path;
            entry.ABDependce.emplace(all[bundle].begin(), all[bundle].end());
            config.ABList->push_back(std::move(entry));
        }
        fs::path data = m_server / DATA_DIR;
        for (size_t i = 0; i < writers.size(); ++i) {
            Progress("writing bundle " + rules.bundles()[i].name, i, writers.size());
            WriteBundle(writers[i], data / rules.bundles()[i].name);
        }

        formats::Result<std::vector<uint8_t>> stream = config.ToNrbf();
        if (!stream.ok())
            throw PackError((data / CONFIG_BUNDLE).string(), stream.status().message());
        engine::AssetBundleWriter configBundle;
        configBundle.Add(CONFIG_BUNDLE, AssetKind::Text,
                         std::string(stream.value().begin(), stream.value().end()));
        WriteBundle(configBundle, data / CONFIG_BUNDLE);

        manifest.push_back({CONFIG_BUNDLE, {}});
        std::sort(manifest.begin(), manifest.end(),
                  [](const auto& x, const auto& y) { return x.name < y.name; });
        engine::AssetBundleWriter manifestBundle;
        manifestBundle.Add(MANIFEST_ASSET, AssetKind::Manifest, ManifestText(manifest));
        WriteBundle(manifestBundle, data / RESOURCE_MANIFEST_BUNDLE);
    }

    // Android/<script bundle> for each script bundle and the manifest bundle Android/Android.
    PackSummary WriteScriptBundles() {
        fs::path lua = m_src / LUA_DIR;
        std::error_code ec;
        if (!fs::is_regular_file(lua / "main.lua", ec))
            throw PackError((lua / "main.lua").string(), "missing file (the entry script)");
        std::vector<ScriptSource> scripts = CollectScripts(lua, m_src, m_luaSocket);
        std::map<std::string, engine::AssetBundleWriter> bundles = ScriptBundles(scripts);
        fs::path dir = m_server / SCRIPT_DIR;
        std::vector<engine::AssetBundleManifest::Entry> manifest;
        for (const auto& [name, writer] : bundles) {
            WriteBundle(writer, dir / name);
            manifest.push_back({name, {}});
        }
        engine::AssetBundleWriter manifestBundle;
        manifestBundle.Add(MANIFEST_ASSET, AssetKind::Manifest, ManifestText(manifest));
        WriteBundle(manifestBundle, dir / SCRIPT_DIR);
        PackSummary summary;
        summary.scriptBundles = bundles.size();
        summary.scripts = scripts.size();
        return summary;
    }

    std::optional<shell::SigningKey> ReadSigningKey() const {
        if (m_keyFile.empty()) return std::nullopt;
        std::optional<shell::SigningKey> key = shell::SigningKeyFromSecret(ReadWholeFile(m_keyFile));
        if (!key) throw PackError(m_keyFile.string(), "not a signing key made by --new-signing-key");
        return key;
    }

    // package/: settings.json (with the update key when signing), resources/ (channel.json
    // required), assets/ = the server's files.
    void WritePackage(const std::string& publicKeyHex) {
        fs::path src = m_src / PACKAGE_SOURCE_DIR;
        std::string settings = ReadWholeFile(src / SETTINGS_FILE);
        std::string error;
        if (!shell::PackageSettings::Parse(settings, &error))
            throw PackError((src / SETTINGS_FILE).string(), error);
        if (!publicKeyHex.empty()) {
            nlohmann::json j = nlohmann::json::parse(settings);  // read already, within limits
            j["updatePublicKey"] = publicKeyHex;
            settings = j.dump(2) + "\n";
        }
        WriteWholeFile(m_package / SETTINGS_FILE, settings);
        fs::path resources = src / RESOURCES_DIR;
        CheckJsonObject(ReadWholeFile(resources / CHANNEL_FILE), resources / CHANNEL_FILE);
        for (const std::string& rel : ListFiles(resources, m_src))
            CopyWholeFile(resources / rel, m_package / RESOURCES_DIR / rel);
        Progress("copying the package", 0, 1);
        for (const std::string& rel : ListFiles(m_server))
            CopyWholeFile(m_server / rel, m_package / PACKAGE_ASSETS_DIR / rel);
    }

    void Progress(const std::string& step, size_t done, size_t total) {
        if (m_progress)
            m_progress(step + " (" + std::to_string(done + 1) + "/" + std::to_string(total) + ")");
    }

    fs::path m_src;
    fs::path m_luaSocket;
    fs::path m_keyFile;
    fs::path m_server;
    fs::path m_package;
    std::function<void(const std::string&)> m_progress;
};

// Refuses empty names and a source tree and output folder inside one another.
void CheckFolders(const PackOptions& options) {
    if (options.source.empty()) throw PackError("SRC", "an empty name; give the source folder");
    if (options.output.empty()) throw PackError("OUT", "an empty name; give the output folder");
    std::error_code ec;
    if (!fs::is_directory(options.source, ec))
        throw PackError(options.source.string(), "missing folder");
    if (IsInside(options.output, options.source))
        throw PackError(options.output.string(),
                        "the output folder can't be inside the source tree");
    if (IsInside(options.source, options.output))
        throw PackError(options.source.string(),
                        "the source tree can't be inside the output folder");
    for (const std::string& name : OUTPUT_FOLDERS) CheckReplaceable(options.output / name);
}

}  // namespace

bool BuildContent(const PackOptions& options, PackSummary* summary, std::string* error) {
    fs::path work = options.output / (".keel-pack-" + std::to_string(::getpid()));
    std::error_code ec;
    try {
        CheckFolders(options);
        fs::remove_all(work, ec);
        fs::create_directories(work, ec);
        if (ec) throw PackError(work.string(), "can't create the folder: " + ec.message());
        *summary = ContentBuild(options, work).Run();
        for (const std::string& name : OUTPUT_FOLDERS) WriteWholeFile(work / name / MARKER_FILE, "");
        SwapIn(work, options.output, OUTPUT_FOLDERS);
    } catch (const std::exception& e) {  // a PackError naming its file, or anything unforeseen
        *error = dynamic_cast<const PackError*>(&e)
                     ? e.what()
                     : options.source.string() + ": the build failed: " + e.what();
        if (!options.output.empty()) fs::remove_all(work, ec);
        return false;
    }
    fs::remove_all(work, ec);
    return true;
}

bool WriteNewSigningKey(const fs::path& file, std::string* publicKeyHex, std::string* error) {
    shell::SigningKey key = shell::NewSigningKey();
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = file.string() + ": can't create the key file: " + std::strerror(errno);
        return false;
    }
    std::string text = key.secretHex + "\n";
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    int failure = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        *error = file.string() + ": can't write the key file: " + std::strerror(failure);
        ::unlink(file.c_str());
        return false;
    }
    *publicKeyHex = key.publicHex;
    return true;
}

}  // namespace keel::app::pack
