#pragma once
// Script bundles on the engine's resource bundles: the Lua host's BundleOpener for LuaClient.
//
//   EngineBundleOpener opener;
//   luaState.reader().LoadBundleSet(opener, {writable, builtIn, "Android"});
//
// A script bundle is an engine AssetBundle of text assets named "<Name>.lua.bytes"; each read
// loads the text asset, copies its bytes and unloads the asset again. The bundle set's manifest
// is the asset "AssetBundleManifest" of the manifest bundle. A script bundle unloads its engine
// bundle (with its assets) when the reader lets it go. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/luahost/script_reader.h"

namespace keel::shell {

class EngineBundleOpener final : public luahost::BundleOpener {
public:
    // nullptr, quietly, when no file is at path; nullptr after the engine's error log when the
    // file is not a loadable bundle.
    std::unique_ptr<luahost::ScriptBundle> Open(const std::string& path) override;
    // The manifest's bundles in its order; empty (after an error log) without a manifest.
    std::vector<std::string> ListBundles(luahost::ScriptBundle& manifestBundle) override;
};

}  // namespace keel::shell
