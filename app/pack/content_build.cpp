// The content build: source tree to the update server's folder and the installed package.
#include "app/pack/content_build.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "app/pack/asset_checks.h"
#include "app/pack/bundle_graph.h"
#include "app/pack/bundle_rules.h"
#include "app/pack/data_tables.h"
#include "app/pack/pack_error.h"
#include "app/pack/pack_files.h"
#include "app/pack/pack_layout.h"
#include "app/pack/resource_files.h"
#include "app/pack/script_bundles.h"
#include "platform/engine/asset_bundle_writer.h"
#include "shell/resource/asset_bundle_config.h"
#include "shell/resource/crc32.h"
#include "shell/update/update_signature.h"

namespace keel::app::pack {

namespace fs = std::filesystem;
using engine::AssetKind;

namespace {

struct SourceAsset {
    std::string path;  // the project path, "Assets/Res/..."
    std::string file;  // the source file, for messages
    std::string bytes;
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
    nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw PackError(file.string(), "must be a JSON object");
}

bool Inside(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    fs::path a = fs::weakly_canonical(inner, ec), b = fs::weakly_canonical(outer, ec);
    auto [mismatch, rest] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return mismatch == b.end();
}

class ContentBuild {
public:
    ContentBuild(const PackOptions& options, const fs::path& work)
        : m_src(options.source),
          m_luaSocket(options.luaSocketFolder),
          m_keyFile(options.signingKey),
          m_server(work / SERVER_DIR),
          m_package(work / PACKAGE_DIR) {}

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
        for (const std::string& rel : ListFiles(assetDir))
            add({std::string(ASSETS_DIR) + "/" + rel,
                 (assetDir / rel).string(),
                 {},
                 AssetKind::Text,
                 0,
                 false});
        fs::path tableDir = m_src / TABLES_DIR;
        for (const std::string& rel : ListFiles(tableDir)) {
            if (!rel.ends_with(".xml")) continue;
            fs::path file = tableDir / rel;
            add({DataTableAssetPath(file), file.string(), ConvertDataTable(file), AssetKind::Text,
                 0, true});
        }

        std::vector<SourceAsset> assets;
        std::vector<std::string> paths;
        for (auto& [path, a] : byPath) {
            paths.push_back(path);
            assets.push_back(std::move(a));
        }
        std::vector<size_t> holders = rules.Assign(paths);
        for (size_t i = 0; i < assets.size(); ++i) {
            SourceAsset& a = assets[i];
            a.bundle = holders[i];
            if (!a.converted) {
                a.kind = rules.KindOf(a.path).value_or(KindFromName(a.path));
                a.bytes = ReadWholeFile(a.file);
            }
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

        for (const SourceAsset& a : assets) {
            AssetReferences refs = CheckAsset(a.file, a.kind, a.bytes);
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
            writers[a.bundle].Add(a.path, a.kind, a.bytes);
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
        for (size_t i = 0; i < writers.size(); ++i)
            WriteBundle(writers[i], data / rules.bundles()[i].name);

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
        std::vector<ScriptSource> scripts = CollectScripts(lua, m_luaSocket);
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
        CheckJsonObject(settings, src / SETTINGS_FILE);
        if (!publicKeyHex.empty()) {
            nlohmann::json j = nlohmann::json::parse(settings);
            j["updatePublicKey"] = publicKeyHex;
            settings = j.dump(2) + "\n";
        }
        WriteWholeFile(m_package / SETTINGS_FILE, settings);
        fs::path resources = src / RESOURCES_DIR;
        CheckJsonObject(ReadWholeFile(resources / CHANNEL_FILE), resources / CHANNEL_FILE);
        for (const std::string& rel : ListFiles(resources))
            WriteWholeFile(m_package / RESOURCES_DIR / rel, ReadWholeFile(resources / rel));
        for (const std::string& rel : ListFiles(m_server))
            WriteWholeFile(m_package / PACKAGE_ASSETS_DIR / rel, ReadWholeFile(m_server / rel));
    }

    fs::path m_src;
    fs::path m_luaSocket;
    fs::path m_keyFile;
    fs::path m_server;
    fs::path m_package;
};

// Replaces out/name with work/name.
void SwapIn(const fs::path& work, const fs::path& out, const char* name) {
    std::error_code ec;
    fs::remove_all(out / name, ec);
    if (!ec) fs::rename(work / name, out / name, ec);
    if (ec) throw PackError((out / name).string(), "can't replace the folder: " + ec.message());
}

}  // namespace

bool BuildContent(const PackOptions& options, PackSummary* summary, std::string* error) {
    fs::path work = options.output / (".keel-pack-" + std::to_string(::getpid()));
    std::error_code ec;
    try {
        if (!fs::is_directory(options.source, ec))
            throw PackError(options.source.string(), "missing folder");
        if (Inside(options.output, options.source))
            throw PackError(options.output.string(),
                            "the output folder can't be inside the source tree");
        fs::remove_all(work, ec);
        fs::create_directories(work, ec);
        if (ec) throw PackError(work.string(), "can't create the folder: " + ec.message());
        *summary = ContentBuild(options, work).Run();
        SwapIn(work, options.output, SERVER_DIR);
        SwapIn(work, options.output, PACKAGE_DIR);
    } catch (const PackError& e) {
        *error = e.what();
        fs::remove_all(work, ec);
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
