#pragma once
// ScriptReader: where `require`, `dofile` and LuaState::DoFile find script text.
//
// Bundle mode (the default): script bundles registered by name. A script name maps to a bundle
// and a text asset: "main.lua" -> bundle "lua", asset "main.lua.bytes"; "game/ui/Login" ->
// bundle "lua_game_ui", asset "Login.lua.bytes". LoadBundleSet registers a whole set from its
// manifest bundle, taking each bundle from the writable folder when a copy is there.
// Loose-file mode (SetLooseFolder): scripts are files below one folder ("game/ui/Login.lua").
//
//   reader.LoadBundleSet(opener, {writable, builtIn, "Android"});
//   std::optional<std::string> code = reader.Read("game/ui/Login");
//   std::string text = reader.GetText("lua_proto", "login.pb");   // "" when absent
//
// Owns the bundles it holds (unloaded with it). Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keel::luahost {

// A loaded bundle of text assets, as the shell's bundle loader provides it.
class ScriptBundle {
public:
    virtual ~ScriptBundle() = default;
    // The bytes of the text asset, or nullopt when the bundle has none of that name. The bundle
    // may unload the asset after reading.
    virtual std::optional<std::string> ReadText(std::string_view asset) = 0;
};

// Opens bundles by path for LoadBundleSet.
class BundleOpener {
public:
    virtual ~BundleOpener() = default;
    // nullptr when there is no loadable bundle at the path.
    virtual std::unique_ptr<ScriptBundle> Open(const std::string& path) = 0;
    // The bundle names the manifest asset "AssetBundleManifest" of the manifest bundle lists,
    // in the manifest's order.
    virtual std::vector<std::string> ListBundles(ScriptBundle& manifestBundle) = 0;
};

struct BundleSetPaths {
    std::string writableFolder;  // the writable data folder
    std::string builtInFolder;   // the package's built-in files folder
    std::string osDir;           // platform folder name, "Android"
};

class ScriptReader {
public:
    struct Location {
        std::string bundle;
        std::string asset;
    };
    // The bundle and asset of a script name (the rule above).
    static Location Locate(std::string_view scriptName);

    // Registers a bundle under a name (bundle mode). Replaces one of the same name.
    void AddBundle(std::string name, std::unique_ptr<ScriptBundle> bundle);
    // Loads the manifest bundle at <base>/<osDir>/<osDir>, base the writable folder when that
    // file exists there, else the built-in one; keeps it as the main bundle; then registers
    // each listed bundle N (taken from the writable folder when <writable>/<osDir>/N exists)
    // under N without its extension. False, after logging, when the manifest bundle is missing.
    bool LoadBundleSet(BundleOpener& opener, const BundleSetPaths& paths);

    // Loose-file mode: scripts are read from files below folder.
    void SetLooseFolder(std::string folder);
    bool looseFiles() const { return !m_looseFolder.empty(); }

    // The script's text, or nullopt when it is not found.
    std::optional<std::string> Read(std::string_view scriptName);
    // The text asset of a registered bundle, or "" when the bundle or the asset is absent.
    std::string GetText(std::string_view bundle, std::string_view asset);

    // Unloads every bundle (the state does it when it closes).
    void Clear();

private:
    std::unique_ptr<ScriptBundle> m_mainBundle;
    std::map<std::string, std::unique_ptr<ScriptBundle>, std::less<>> m_bundles;
    std::string m_looseFolder;
};

}  // namespace keel::luahost
