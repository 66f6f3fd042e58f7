// The bundle writer: index JSON plus one zip entry per asset, laid out deterministically.
#include "platform/engine/asset_bundle_writer.h"

#include <zip.h>

#include <nlohmann/json.hpp>

#include "platform/engine/asset_bundle_internal.h"

namespace keel::engine {
namespace {

// 1980-01-01 00:00, the earliest time a zip entry can carry.
constexpr zip_uint16_t DOS_TIME = 0;
constexpr zip_uint16_t DOS_DATE = (0 << 9) | (1 << 5) | 1;

}  // namespace

bool AssetBundleWriter::IsValidName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    try {
        (void)nlohmann::json(name).dump();  // the index is JSON, which holds UTF-8 only
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    return true;
}

void AssetBundleWriter::Add(std::string name, AssetKind kind, std::string bytes) {
    m_entries[std::move(name)] = Entry{kind, std::move(bytes), {}};
}

void AssetBundleWriter::AddFile(std::string name, AssetKind kind, std::string file) {
    m_entries[std::move(name)] = Entry{kind, {}, std::move(file)};
}

bool AssetBundleWriter::Write(const std::string& path, std::string* error) const {
    nlohmann::json assets = nlohmann::json::array();
    for (const auto& [name, e] : m_entries) {
        if (!IsValidName(name)) {
            *error = "an asset name is empty, holds a NUL or is not valid UTF-8";
            return false;
        }
        if (e.kind == AssetKind::Any) {
            *error = "asset '" + name + "' has no kind";
            return false;
        }
        assets.push_back(
            {{"name", name}, {"kind", AssetKindName(e.kind)}, {"file", "assets/" + name}});
    }
    std::string index =
        nlohmann::json{{"format", detail::BUNDLE_FORMAT}, {"assets", assets}}.dump(1, '\t');
    index += '\n';

    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        *error = "can't create " + path + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    auto add = [&](const std::string& file, const Entry& e, bool store) {
        zip_source_t* src = e.file.empty() ? zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0)
                                           : zip_source_file(z, e.file.c_str(), 0, 0);  // 0: to the end
        if (!src) return false;
        zip_int64_t i = zip_file_add(z, file.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (i < 0) {
            zip_source_free(src);
            return false;
        }
        auto at = static_cast<zip_uint64_t>(i);
        return zip_set_file_compression(z, at, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9) == 0 &&
               zip_file_set_dostime(z, at, DOS_TIME, DOS_DATE, 0) == 0 &&
               zip_file_set_external_attributes(z, at, 0, ZIP_OPSYS_UNIX, 0100644u << 16) == 0;
    };
    const Entry indexEntry{AssetKind::Text, std::move(index), {}};  // read at zip_close
    bool ok = add(detail::BUNDLE_INDEX_FILE, indexEntry, false);
    for (const auto& [name, e] : m_entries)  // kinds in compressed formats are stored as they are
        ok = ok && add("assets/" + name, e, !FindAssetKind(e.kind)->deflate);
    if (!ok) {
        *error = "can't write " + path + ": " + zip_strerror(z);
        zip_discard(z);
        return false;
    }
    if (zip_close(z) != 0) {
        *error = "can't write " + path + ": " + zip_strerror(z);
        zip_discard(z);
        return false;
    }
    return true;
}

}  // namespace keel::engine
