// Bundle archives: opening the zip, reading and checking the index, reading entries.
#include <zip.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/engine/asset_bundle_internal.h"
#include "platform/engine/json_reader.h"

namespace keel::engine::detail {
namespace {

// No entry is bigger than this; a damaged header claiming more is refused before allocating.
constexpr zip_uint64_t MAX_ENTRY_BYTES = 512ull << 20;

// The message belongs to the error object, so it is copied into a string before zip_error_fini
// releases it.
std::string ZipError(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

}  // namespace

// Resolves links and dot segments, so different spellings of one path give the same identity. The
// path need not exist; if resolving fails, the text is used as given.
std::string BundleIdentity(const std::string& path) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

// Returns a fully checked archive or nullptr with *error set. On an early return the half-built
// object is destroyed, and its destructor releases the zip handle.
std::shared_ptr<BundleArchive> BundleArchive::Open(const std::string& path, std::string* error) {
    std::shared_ptr<BundleArchive> a(new BundleArchive());
    a->m_path = path;
    a->m_identity = BundleIdentity(path);
    int code = 0;
    // ZIP_CHECKCONS adds libzip's consistency checks, so an archive whose structures disagree is
    // refused here instead of failing later in a read.
    a->m_zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!a->m_zip) {
        *error = "Unable to open archive file: " + path + " (" + ZipError(code) + ")";
        return nullptr;
    }
    // The new message is built in full before it is assigned, which is why *error itself can be
    // passed as the reason.
    auto fail = [&](const std::string& why) {
        *error = "The AssetBundle '" + path + "' could not be loaded: " + why;
        return nullptr;
    };
    std::optional<std::string> text = a->Read(BUNDLE_INDEX_FILE, error);
    if (!text) return fail(*error);
    std::optional<nlohmann::json> read = ReadJson(*text, error);
    if (!read || !read->is_object()) return fail("the index is not a JSON object");
    const nlohmann::json index = std::move(*read);
    auto format = index.find("format");
    if (format == index.end() || *format != BUNDLE_FORMAT)
        return fail("unsupported index format (expected " + std::to_string(BUNDLE_FORMAT) + ")");
    auto assets = index.find("assets");
    if (assets == index.end() || !assets->is_array())
        return fail("the index has no 'assets' array");
    a->m_entries.reserve(assets->size());
    for (const auto& item : *assets) {
        // The order of the tests matters: the index is const, and operator[] on a const JSON
        // object requires the key to exist, so each contains() comes before the lookup.
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
            !item.contains("kind") || !item["kind"].is_string() || !item.contains("file") ||
            !item["file"].is_string())
            return fail("an index entry lacks a text 'name', 'kind' or 'file'");
        IndexEntry e;
        e.name = item["name"].get<std::string>();
        std::optional<AssetKind> kind = ParseAssetKind(item["kind"].get<std::string>());
        if (!kind)
            return fail("asset '" + e.name + "' has the unknown kind '" +
                        item["kind"].get<std::string>() + "'");
        e.kind = *kind;
        e.file = item["file"].get<std::string>();
        if (e.name.empty()) return fail("an asset without a name");
        // Checked while opening, so an index that names an absent file fails the whole bundle at
        // once and not the later load of one asset.
        if (zip_name_locate(a->m_zip, e.file.c_str(), 0) < 0)
            return fail("asset '" + e.name + "' names the missing file '" + e.file + "'");
        // The map stores positions in m_entries. The size before push_back is the position this
        // entry is about to take, so the third entry gets 2; a failed emplace means the name is
        // already there.
        if (!a->m_byName.emplace(e.name, a->m_entries.size()).second)
            return fail("asset '" + e.name + "' is listed twice");
        a->m_entries.push_back(std::move(e));
    }
    return a;
}

BundleArchive::~BundleArchive() {
    // Discarding closes the archive without writing anything back. The handle is null when
    // zip_open failed.
    if (m_zip) zip_discard(m_zip);
}

// The result points into m_entries, so it must not outlive the archive; an unknown name gives
// nullptr.
const IndexEntry* BundleArchive::Find(std::string_view name) const {
    auto it = m_byName.find(std::string(name));
    return it == m_byName.end() ? nullptr : &m_entries[it->second];
}

std::optional<std::string> BundleArchive::Read(const std::string& file, std::string* error) const {
    // All reads share one zip handle and its error state, so the lock is held until the entry is
    // closed and the message copied.
    std::lock_guard lock(m_lock);
    zip_stat_t st;
    zip_stat_init(&st);
    // The size drives the allocation and the read loop below, so an entry that doesn't report one
    // is rejected like a missing one.
    if (zip_stat(m_zip, file.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        *error = "no file '" + file + "' in the archive";
        return std::nullopt;
    }
    if (st.size > MAX_ENTRY_BYTES) {
        *error = "'" + file + "' is too large (" + std::to_string(st.size) + " bytes)";
        return std::nullopt;
    }
    zip_file_t* f = zip_fopen_index(m_zip, st.index, 0);
    if (!f) {
        *error = "'" + file + "' can't be read: " + zip_strerror(m_zip);
        return std::nullopt;
    }
    std::string data(static_cast<size_t>(st.size), '\0');
    zip_uint64_t got = 0;
    // zip_fread may deliver less than asked, so reading goes on until the declared size is
    // reached. An error or an early end leaves got short, which counts as damage below.
    while (got < st.size) {
        zip_int64_t n = zip_fread(f, data.data() + got, st.size - got);
        if (n <= 0) break;
        got += static_cast<zip_uint64_t>(n);
    }
    // Reading to the end checks the CRC; a damaged entry fails here.
    char extra;
    // The extra read must return 0: a byte means the entry is longer than declared, a negative
    // result means an error.
    bool damaged = got != st.size || zip_fread(f, &extra, 1) != 0;
    // Copied before zip_fclose, which frees the text along with the file handle.
    std::string why = damaged ? zip_file_strerror(f) : "";
    zip_fclose(f);
    if (damaged) {
        *error = "'" + file + "' is damaged: " + why;
        return std::nullopt;
    }
    return data;
}

}  // namespace keel::engine::detail
