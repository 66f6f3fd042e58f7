#pragma once
// Internal to the engine's bundles: the open zip archive with its index and the asset decoders
// (which run on the engine worker pool). Nothing here touches engine objects until a decoded
// asset's Create runs on the main thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/asset_kinds.h"

struct zip;

namespace keel::engine::detail {

inline constexpr const char* BUNDLE_INDEX_FILE = "index.json";
inline constexpr int BUNDLE_FORMAT = 1;

struct IndexEntry {
    std::string name;
    AssetKind kind = AssetKind::Text;
    std::string file;  // the zip entry holding the bytes
};

// The canonical form of a bundle path: two spellings of one file have the same identity.
std::string BundleIdentity(const std::string& path);

// Engine shutdown: asynchronous opens still reading are dropped.
void ForgetPendingOpens();

// An open bundle file. Immutable after Open but for the zip handle, which the lock guards;
// shared by the bundle and its in-flight decodes, closed when the last holder lets go. Any thread.
class BundleArchive {
public:
    // nullptr with *error ("Unable to open archive file: ...", or what is wrong with the index).
    static std::shared_ptr<BundleArchive> Open(const std::string& path, std::string* error);
    ~BundleArchive();
    BundleArchive(const BundleArchive&) = delete;
    BundleArchive& operator=(const BundleArchive&) = delete;

    const std::string& path() const { return m_path; }
    // The canonical path: two archives of the same file have the same identity.
    const std::string& identity() const { return m_identity; }
    const std::vector<IndexEntry>& entries() const { return m_entries; }
    const IndexEntry* Find(std::string_view name) const;
    size_t IndexOf(const IndexEntry& e) const { return static_cast<size_t>(&e - m_entries.data()); }
    // The bytes of a zip entry; nullopt with *error when missing or damaged.
    std::optional<std::string> Read(const std::string& file, std::string* error) const;

private:
    BundleArchive() = default;
    std::string m_path;
    std::string m_identity;
    mutable std::mutex m_lock;
    zip* m_zip = nullptr;
    std::vector<IndexEntry> m_entries;
    std::unordered_map<std::string, size_t> m_byName;
};

struct Decoded {
    AssetFactory create;  // empty when decoding failed
    std::string error;
};

// Reads and decodes one entry. Any thread.
Decoded DecodeAsset(const BundleArchive& archive, const IndexEntry& entry);

}  // namespace keel::engine::detail
