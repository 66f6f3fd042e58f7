#pragma once
// BuildContent: the content build. Turns a source tree (assets by project path, bundle rules,
// data tables as XML, scripts, package settings and channel configuration) into the update
// server's folder OUT/server and the installed package OUT/package.
//
//   PackSummary summary;
//   std::string error;
//   if (!BuildContent({"content/demo", "build/release/content/demo"}, &summary, &error))
//       std::cerr << error << "\n";   // "content/demo/bundles.json: 'Assets/...' is listed twice:
//       ..."
//
// The same input gives byte-identical output. On failure nothing in OUT changes: the outputs are
// built beside them and swapped in together at the end. An existing OUT/server or OUT/package
// is replaced only when a previous build made it (its marker file is in it); SRC and OUT may
// not lie inside one another. The source layout and outputs are described in
// the README ("Content build"). Main thread (component types must be registered before).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace keel::app::pack {

struct PackOptions {
    std::filesystem::path source;
    std::filesystem::path output;
    // Where LuaSocket's Lua-side files are (Debian's lua-socket package).
    std::filesystem::path luaSocketFolder = "/usr/share/lua/5.1";
    // A key file made by WriteNewSigningKey; when set, the set is signed (files.txt.sig) and the
    // package's settings.json carries the public key as "updatePublicKey".
    std::filesystem::path signingKey;
    // Told what the build is doing, step by step (for a progress line); may be empty.
    std::function<void(const std::string&)> progress;
};

struct PackSummary {
    size_t bundles = 0;  // resource bundles from the rules
    size_t assets = 0;
    size_t scriptBundles = 0;
    size_t scripts = 0;
};

// false with *error (naming the file at fault) when the input is bad or an output can't be written.
bool BuildContent(const PackOptions& options, PackSummary* summary, std::string* error);

// Makes a new signing key pair and writes its secret half, in hex, to `file` (created with owner
// read/write only; an existing file is not replaced). Returns the public key in hex; false with
// *error when the file can't be written.
bool WriteNewSigningKey(const std::filesystem::path& file, std::string* publicKeyHex,
                        std::string* error);

}  // namespace keel::app::pack
