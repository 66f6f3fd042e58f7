// The script-file reader: naming, the bundle set with the writable-folder override, GetText,
// loose files, and `require` / `dofile` through it.
#include "platform/luahost/script_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include "tests/platform/luahost/lua_fixture.h"

namespace keel::testing {
namespace {

using namespace keel::luahost;
namespace fs = std::filesystem;

// A bundle held in memory: asset name -> text.
struct MemoryBundle final : ScriptBundle {
    explicit MemoryBundle(std::map<std::string, std::string, std::less<>> a) : assets(std::move(a)) {}
    std::optional<std::string> ReadText(std::string_view asset) override {
        auto it = assets.find(asset);
        if (it == assets.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::string, std::string, std::less<>> assets;
};

// Bundles by path; the manifest lists bundle names in the asset "AssetBundleManifest".
struct MemoryOpener final : BundleOpener {
    std::map<std::string, std::map<std::string, std::string, std::less<>>> files;
    std::vector<std::string> opened;
    std::unique_ptr<ScriptBundle> Open(const std::string& path) override {
        opened.push_back(path);
        auto it = files.find(path);
        if (it == files.end()) return nullptr;
        return std::make_unique<MemoryBundle>(it->second);
    }
    std::vector<std::string> ListBundles(ScriptBundle& manifest) override {
        std::vector<std::string> names;
        std::string list = manifest.ReadText("AssetBundleManifest").value_or("");
        for (size_t start = 0, end; start < list.size(); start = end + 1) {
            end = list.find(',', start);
            if (end == std::string::npos) end = list.size();
            names.push_back(list.substr(start, end - start));
        }
        return names;
    }
};

class TempFolder {
public:
    TempFolder() {
        static int n = 0;
        m_path = fs::temp_directory_path() /
                 ("keel_luahost_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::create_directories(m_path);
    }
    ~TempFolder() { fs::remove_all(m_path); }
    std::string path() const { return m_path.string(); }
    void Write(const std::string& relative, const std::string& text) const {
        fs::path p = m_path / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

private:
    fs::path m_path;
};

TEST(ScriptReader, ScriptNamesMapToBundleAndAsset) {
    struct Case {
        const char* script;
        const char* bundle;
        const char* asset;
    };
    const Case cases[] = {
        {"main.lua", "lua", "main.lua.bytes"},
        {"main", "lua", "main.lua.bytes"},
        {"game/ui/Login", "lua_game_ui", "Login.lua.bytes"},
        {"Game/UI/Login.lua", "lua_game_ui", "Login.lua.bytes"},
        {"socket/http", "lua_socket", "http.lua.bytes"},
        {"a/b/c/d", "lua_a_b_c", "d.lua.bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptReader::Location loc = ScriptReader::Locate(c.script);
        EXPECT_EQ(loc.bundle, c.bundle);
        EXPECT_EQ(loc.asset, c.asset);
    }
}

class ScriptReaderBundles : public LuaTest {
protected:
    ScriptReaderBundles() {
        paths = {writable.path(), builtIn.path(), "Android"};
        const std::string B = builtIn.path() + "/Android/", W = writable.path() + "/Android/";
        opener.files[B + "Android"] = {{"AssetBundleManifest", "lua.unity3d,lua_game_ui.unity3d,lua_missing"}};
        opener.files[B + "lua.unity3d"] = {
            {"main.lua.bytes", "loaded = (loaded or '') .. 'main '; return 'main result'"},
            {"util.lua.bytes", "return {name = 'built-in util'}"}};
        opener.files[B + "lua_game_ui.unity3d"] = {{"Login.lua.bytes", "return 'old login'"}};
        // The writable folder holds a newer copy of one bundle, whatever its age.
        opener.files[W + "lua_game_ui.unity3d"] = {
            {"Login.lua.bytes", "return 'new login'"}, {"login.pb", "proto text"}};
        writable.Write("Android/lua_game_ui.unity3d", "x");
    }

    TempFolder writable, builtIn;
    BundleSetPaths paths;
    MemoryOpener opener;
};

TEST_F(ScriptReaderBundles, LoadsTheSetTakingWritableCopiesFirst) {
    ASSERT_TRUE(lua->reader().LoadBundleSet(opener, paths));
    const std::string B = builtIn.path() + "/Android/", W = writable.path() + "/Android/";
    EXPECT_EQ(opener.opened, (std::vector<std::string>{B + "Android", B + "lua.unity3d",
                                                        W + "lua_game_ui.unity3d", B + "lua_missing"}));
    EXPECT_TRUE(Logged("Script bundle not found: " + B + "lua_missing"));
    EXPECT_EQ(lua->reader().Read("game/ui/Login"), "return 'new login'");
    EXPECT_EQ(lua->reader().Read("game/ui/Nothing"), std::nullopt);
    EXPECT_EQ(lua->reader().Read("nobundle/x"), std::nullopt);
    // GetText: a text asset of a registered bundle, or "".
    EXPECT_EQ(Eval<std::string>("ScriptFiles.GetText('lua_game_ui', 'login.pb')"), "proto text");
    EXPECT_EQ(Eval<std::string>("ScriptFiles.GetText('lua_game_ui', 'none.pb')"), "");
    EXPECT_EQ(Eval<std::string>("ScriptFiles.GetText('lua_nothing', 'login.pb')"), "");
}

TEST_F(ScriptReaderBundles, ManifestFromTheWritableFolderWhenItIsThere) {
    const std::string W = writable.path() + "/Android/";
    writable.Write("Android/Android", "x");
    opener.files[W + "Android"] = {{"AssetBundleManifest", "lua_game_ui.unity3d"}};
    ASSERT_TRUE(lua->reader().LoadBundleSet(opener, paths));
    EXPECT_EQ(opener.opened, (std::vector<std::string>{W + "Android", W + "lua_game_ui.unity3d"}));
    EXPECT_EQ(lua->reader().Read("main.lua"), std::nullopt);  // "lua" is not in this manifest
    opener.files.clear();
    EXPECT_FALSE(lua->reader().LoadBundleSet(opener, paths));
    EXPECT_TRUE(LoggedContaining("Script bundle manifest not found: "));
}

TEST_F(ScriptReaderBundles, RequireAndDoFileReadThroughTheReader) {
    ASSERT_TRUE(lua->reader().LoadBundleSet(opener, paths));
    lua->DoFile("main.lua");
    EXPECT_EQ(Eval<std::string>("require('game/ui/Login') .. ', ' .. require('game.ui.Login')"),
              "new login, new login");
    EXPECT_EQ(Eval<std::string>("require('util').name"), "built-in util");
    EXPECT_EQ(Eval<std::string>("dofile('main.lua')"), "main result");
    EXPECT_EQ(Eval<std::string>("loaded"), "main main ");
    // Nothing comes from the file system in bundle mode.
    std::string error = ErrorOf("require 'game/ui/Missing'");
    EXPECT_NE(error.find("module 'game/ui/Missing' not found"), std::string::npos) << error;
    EXPECT_NE(error.find("no script 'game/ui/Missing' in the script reader"), std::string::npos);
    try {
        lua->DoFile("absent.lua");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_EQ(e.message(), "cannot open script absent.lua");
    }
}

using ScriptReaderLoose = LuaTest;

TEST_F(ScriptReaderLoose, LooseFilesBelowOneFolder) {
    TempFolder folder;
    folder.Write("main.lua", "function Main() return 'loose main' end");
    folder.Write("game/ui/Login.lua", "return 'loose login'");
    folder.Write("game/ui/Broken.lua", "return = 1");
    lua->reader().SetLooseFolder(folder.path());
    lua->DoFile("main.lua");
    EXPECT_EQ(lua->GetFunction("Main")->Invoke<std::string>(), "loose main");
    EXPECT_EQ(Eval<std::string>("require 'game.ui.Login'"), "loose login");
    EXPECT_EQ(lua->reader().Read("game/ui/Login.lua"), "return 'loose login'");
    EXPECT_EQ(lua->reader().Read("game/ui/Nothing"), std::nullopt);
    EXPECT_NE(ErrorOf("require 'game/ui/Broken'").find("error loading module 'game/ui/Broken'"),
              std::string::npos);
    EXPECT_NE(ErrorOf("require 'game/ui/Broken'").find("game/ui/Broken.lua:1:"), std::string::npos);
}

}  // namespace
}  // namespace keel::testing
