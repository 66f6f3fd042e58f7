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

void AssetBundleWriter::Add(std::string name, AssetKind kind, std::string bytes) {
    m_entries[std::move(name)] = Entry{kind, std::move(bytes)};
}

bool AssetBundleWriter::Write(const std::string& path, std::string* error) const {
    nlohmann::json assets = nlohmann::json::array();
    for (const auto& [name, e] : m_entries) {
        if (name.empty() || name.find('\0') != std::string::npos) {
            *error = "an asset name is empty or holds a NUL";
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
    auto add = [&](const std::string& file, const std::string& bytes, bool store) {
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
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
    bool ok = add(detail::BUNDLE_INDEX_FILE, index, false);
    for (const auto& [name, e] : m_entries)  // kinds in compressed formats are stored as they are
        ok = ok && add("assets/" + name, e.bytes, !FindAssetKind(e.kind)->deflate);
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
