#pragma once
// AssetBundleWriter: writes a bundle file from named entries, for the content build and tests.
//
//   AssetBundleWriter w;
//   w.Add("Assets/Res/ui/Login.prefab", AssetKind::Template, layoutJson);
//   w.Add("Assets/Res/ui/bg.png", AssetKind::Sprite, pngBytes);
//   std::string error;
//   if (!w.Write(out + "/ui_login", &error)) ...
//
// Deterministic: the same entries give a byte-identical file (entries sorted by name, fixed
// zip timestamps and attributes). Bytes are stored as given; Write checks nothing about their
// content. The file is written beside the target and renamed over it. Any thread; one writer
// per thread.

#include <map>
#include <string>

#include "platform/engine/asset.h"

namespace keel::engine {

class AssetBundleWriter {
public:
    // Adds or replaces the entry name. kind must not be AssetKind::Any.
    void Add(std::string name, AssetKind kind, std::string bytes);
    // The same with the bytes of a file, read only while Write runs (large assets are not held).
    void AddFile(std::string name, AssetKind kind, std::string file);
    size_t size() const { return m_entries.size(); }
    // false with *error on a name IsValidName refuses, AssetKind::Any or an I/O failure.
    bool Write(const std::string& path, std::string* error) const;
    // A name the bundle index can hold: not empty, no NUL, valid UTF-8.
    static bool IsValidName(const std::string& name);

private:
    struct Entry {
        AssetKind kind;
        std::string bytes;
        std::string file;  // when not empty, the bytes are this file's
    };
    std::map<std::string, Entry> m_entries;  // sorted by name
};

}  // namespace keel::engine
