// The content build's outputs read back by the runtime's pieces: engine bundles and manifests,
// the bundle configuration, data tables, script bundles, version.txt and files.txt, the package.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "app/pack/script_bundles.h"
#include "platform/engine/asset_bundle_manifest.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object_template.h"
#include "shell/resource/asset_bundle_config.h"
#include "shell/resource/buff_data.h"
#include "shell/resource/asset_bundle_manager.h"
#include "shell/resource/crc32.h"
#include "shell/resource/resource_manager.h"
#include "shell/update/update_signature.h"
#include "tests/app/pack/pack_fixture.h"

namespace keel::testing {
namespace {

using engine::AssetBundle;
using engine::AssetBundleManifest;
using Strings = std::vector<std::string>;

// getline drops each '\n' and gives no extra empty line after the last one, so "a\nb\n" yields two
// lines. A '\r' would stay at the end of its line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Opens the built bundles with the engine's own loader and reads assets of different types from
// them, down to the decoded fields of a data table.
TEST_F(PackTest, ResourceBundlesLoadInTheEngine) {
    PackOk();
    AssetBundle* ui = AssetBundle::LoadFromFile(Server("data/ui_login").string());
    ASSERT_NE(ui, nullptr);
    // The list is compared in order. Assets in data bundles are named by their full path in the
    // source tree, so equal file names in different folders stay distinct.
    EXPECT_EQ(ui->GetAllAssetNames(),
              (Strings{"Assets/Res/prefabs/ui/Login.prefab", "Assets/Res/sprites/login/logo.png"}));
    auto* tpl = ui->LoadAsset<engine::GameObjectTemplate>("Assets/Res/prefabs/ui/Login.prefab");
    ASSERT_NE(tpl, nullptr);
    // at(0) throws if the layout lost its children, which fails the test instead of reading past
    // the end.
    EXPECT_EQ(tpl->layout().root().children.at(0).name, "Logo");
    auto* logo = ui->LoadAsset<engine::Sprite>("Assets/Res/sprites/login/logo.png");
    ASSERT_NE(logo, nullptr);
    // Width and height differ, so swapping them would show.
    EXPECT_EQ(logo->width(), 3);
    EXPECT_EQ(logo->height(), 5);

    AssetBundle* common = AssetBundle::LoadFromFile(Server("data/common").string());
    ASSERT_NE(common, nullptr);
    // Both files are PNG images in one folder. The rules' "kinds" entry makes bg.png a texture,
    // while icon.png is loaded as a sprite.
    EXPECT_NE(common->LoadAsset<engine::Texture2D>("Assets/Res/sprites/common/bg.png"),
              nullptr);  // "kinds"
    EXPECT_NE(common->LoadAsset<engine::Sprite>("Assets/Res/sprites/common/icon.png"), nullptr);

    AssetBundle* effects = AssetBundle::LoadFromFile(Server("data/effects").string());
    ASSERT_NE(effects, nullptr);
    auto* glow = effects->LoadAsset<engine::Material>("Assets/Res/materials/glow.mat");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->shaderName(), "UI/Glow");

    AssetBundle* tables = AssetBundle::LoadFromFile(Server("data/tables").string());
    ASSERT_NE(tables, nullptr);
    // The source of this asset is Data/BuffData.xml. The build converts the table to NRBF and
    // stores it under this .bytes path.
    auto* text = tables->LoadAsset<engine::TextAsset>("Assets/GameData/Data/Binary/BuffData.bytes");
    ASSERT_NE(text, nullptr);
    formats::Result<shell::BuffData> buffs = shell::BuffData::FromNrbf(text->bytes());
    ASSERT_TRUE(buffs.ok()) << buffs.status().message();
    buffs->Init();
    const shell::BuffBase* burn = buffs->FinBuffById(7);
    ASSERT_NE(burn, nullptr);
    EXPECT_EQ(burn->Name, "Burn");
    // 2.5 has an exact binary form, so comparing the floats for equality is sound.
    EXPECT_EQ(burn->Time, 2.5f);
    EXPECT_EQ(burn->BuffType, shell::BuffEnum::Ranshao);
    EXPECT_EQ(burn->AllString, (std::vector<std::optional<std::string>>{"a"}));
    // The set of loaded bundles is shared by the whole process, so it is emptied before another
    // test opens bundles of the same names. Pointers obtained above must not be used after this.
    AssetBundle::UnloadAllAssetBundles(true);
}

TEST_F(PackTest, ManifestHasDeclaredAndReferencedDependencies) {
    PackOk();
    // The manifest sits in a bundle named after its folder, data/data, just as the scripts have
    // Android/Android.
    AssetBundle* bundle = AssetBundle::LoadFromFile(Server("data/data").string());
    ASSERT_NE(bundle, nullptr);
    auto* m = bundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
    ASSERT_NE(m, nullptr);
    // The list leaves out the manifest's own bundle, data, but includes the generated
    // assetbundleconfig, which the rules file doesn't need to name.
    EXPECT_EQ(m->GetAllAssetBundles(),
              (Strings{"assetbundleconfig", "common", "effects", "hud", "tables", "ui_login"}));
    EXPECT_EQ(m->GetDirectDependencies("ui_login"), Strings{"common"});  // declared
    EXPECT_EQ(m->GetDirectDependencies("effects"), Strings{"common"});   // the material's texture
    EXPECT_EQ(m->GetDirectDependencies("hud"), Strings{"ui_login"});     // the layout's sprite
    // hud doesn't reference common itself; it reaches it through ui_login. The full list starts
    // with the direct dependency and then adds that one's own.
    EXPECT_EQ(m->GetAllDependencies("hud"), (Strings{"ui_login", "common"}));
    EXPECT_TRUE(m->GetDirectDependencies("tables").empty());
    bundle->Unload(true);
}

TEST_F(PackTest, ConfigurationKeysAreCrcOfPathsWithAllDependencies) {
    PackOk();
    AssetBundle* bundle = AssetBundle::LoadFromFile(Server("data/assetbundleconfig").string());
    ASSERT_NE(bundle, nullptr);
    auto* text = bundle->LoadAsset<engine::TextAsset>("assetbundleconfig");
    ASSERT_NE(text, nullptr);
    formats::Result<shell::AssetBundleConfig> config =
        shell::AssetBundleConfig::FromNrbf(text->bytes());
    ASSERT_TRUE(config.ok()) << config.status().message();
    // ABList is optional, so it has to hold a value before the loop below dereferences it.
    ASSERT_TRUE(config->ABList.has_value());

    // One expected configuration entry. `dependencies` holds the full set, indirect ones included,
    // in the order the manifest gives them.
    struct Expected {
        const char* path;
        const char* bundle;
        Strings dependencies;
    };
    // Rows are in path order and cover every entry of the configuration, so an asset added to the
    // valid tree needs a row here. The Hud layout shows the indirect case: it lists ui_login and
    // then common.
    const Expected expected[] = {
        {"Assets/GameData/Data/Binary/BuffData.bytes", "tables", {}},
        {"Assets/Res/materials/glow.mat", "effects", {"common"}},
        {"Assets/Res/prefabs/hud/Hud.prefab", "hud", {"ui_login", "common"}},
        {"Assets/Res/prefabs/ui/Login.prefab", "ui_login", {"common"}},
        {"Assets/Res/sprites/common/bg.png", "common", {}},
        {"Assets/Res/sprites/common/icon.png", "common", {}},
        {"Assets/Res/sprites/login/logo.png", "ui_login", {"common"}},
    };
    // Stops on a different size, because the loop indexes both lists with the same i.
    ASSERT_EQ(config->ABList->size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].path);
        // List elements are optional as well, so each one is checked before its fields are read.
        const std::optional<shell::ABBase>& e = (*config->ABList)[i];
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->Path, expected[i].path);
        // The key is computed from the path exactly as written, so a difference in case or
        // separators would give another key.
        EXPECT_EQ(e->Crc, shell::Crc32::GetCrc32(expected[i].path));
        EXPECT_EQ(e->ABName, expected[i].bundle);
        EXPECT_EQ(e->AssetName, expected[i].path);  // loadable from its bundle by that name
        // Wraps the plain strings in optionals to get the type of ABDependce; the comparison then
        // covers order as well as content.
        std::vector<std::optional<std::string>> deps(expected[i].dependencies.begin(),
                                                     expected[i].dependencies.end());
        EXPECT_EQ(e->ABDependce, deps);
    }
    bundle->Unload(true);
}

// A script's folder below Lua gives its bundle name, with underscores between the parts:
// game/ui/Login.lua goes to lua_game_ui, and main.lua at the top goes to lua.
TEST_F(PackTest, ScriptsGoToBundlesNamedByTheirFolder) {
    PackOk();
    AssetBundle* main = AssetBundle::LoadFromFile(Server("Android/Android").string());
    ASSERT_NE(main, nullptr);
    auto* m = main->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetAllAssetBundles(), (Strings{"lua", "lua_game", "lua_game_ui", "lua_socket"}));

    AssetBundle* ui = AssetBundle::LoadFromFile(Server("Android/lua_game_ui").string());
    ASSERT_NE(ui, nullptr);
    // Script assets are named by file name plus ".bytes", without the folder, unlike the full
    // paths in data bundles. The folder is known from the bundle name alone.
    auto* login = ui->LoadAsset<engine::TextAsset>("Login.lua.bytes");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->text(), "return {name = 'Login'}\n");

    AssetBundle* lua = AssetBundle::LoadFromFile(Server("Android/lua").string());
    ASSERT_NE(lua, nullptr);
    // The project's main.lua shares this bundle with LuaSocket's top-level modules, while http and
    // url go to lua_socket.
    EXPECT_EQ(lua->GetAllAssetNames(),
              (Strings{"ltn12.lua.bytes", "main.lua.bytes", "mime.lua.bytes", "socket.lua.bytes"}));
    AssetBundle* socket = AssetBundle::LoadFromFile(Server("Android/lua_socket").string());
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->GetAllAssetNames(), (Strings{"http.lua.bytes", "url.lua.bytes"}));
    AssetBundle::UnloadAllAssetBundles(true);
}

TEST_F(PackTest, VersionAndFileListDescribeTheServerFolder) {
    PackOk();
    // An exact comparison, so a line break at the end of version.txt would fail.
    EXPECT_EQ(ReadFile(Server("version.txt")), "1.2");
    std::string list = ReadFile(Server("files.txt"));
    ASSERT_TRUE(list.ends_with("\n"));
    EXPECT_EQ(list.find('\r'), std::string::npos);

    // Collects the names in files.txt and the files on disk separately, so that both a file left
    // out of the list and a listed file that doesn't exist are caught.
    std::set<std::string> listed;
    for (const std::string& line : Lines(list)) {
        size_t bar = line.find('|');
        ASSERT_NE(bar, std::string::npos) << line;
        ASSERT_EQ(line.find('|', bar + 1), std::string::npos) << line;  // exactly two fields
        std::string path = line.substr(0, bar);
        // The second field is the SHA-256 of the file as it now lies in the server folder, so a
        // file changed after the list was written would fail here.
        EXPECT_EQ(line.substr(bar + 1), shell::Sha256Hex(ReadFile(Server(path))));
        listed.insert(path);
    }
    std::set<std::string> present;
    // files.txt can't hold its own hash, and version.txt is not listed either.
    for (const auto& [path, bytes] : Tree(out / "server"))
        if (path != "version.txt" && path != "files.txt") present.insert(path);
    EXPECT_EQ(listed, present);
    // Two empty sets would also be equal; these names, one from each folder, rule that out.
    EXPECT_TRUE(listed.count("data/assetbundleconfig"));
    EXPECT_TRUE(listed.count("Android/Android"));
}

TEST_F(PackTest, PackageHoldsSettingsResourcesAndTheFirstCopy) {
    PackOk();
    // The package carries the whole server folder, including version.txt and files.txt, byte for
    // byte.
    EXPECT_EQ(Tree(out / "package" / "assets"), Tree(out / "server"));
    EXPECT_EQ(ReadFile(out / "package" / "settings.json"), R"({"applicationId": "com.keel.test"})");
    EXPECT_EQ(ReadFile(out / "package" / "resources" / "channel.json"),
              R"({"channel": "test", "outLog": false})");
}

TEST_F(PackTest, SameInputGivesByteIdenticalOutput) {
    PackOk();
    std::string error;
    // The second build goes below the first one's output folder. That doesn't disturb the
    // comparison, which reads only the server and package folders of each.
    ASSERT_TRUE(Pack(out / "again", &error)) << error;
    std::map<std::string, std::string> first = Tree(out / "server"),
                                       second = Tree(out / "again" / "server");
    // Seven files in data (six bundles and the manifest), five in Android (four and the manifest),
    // version.txt and files.txt make 14. The count also keeps two empty trees from passing as
    // equal.
    EXPECT_EQ(first.size(), 14u);
    EXPECT_TRUE(first == second);
    EXPECT_TRUE(Tree(out / "package") == Tree(out / "again" / "package"));
}

// A table written by the serializer itself (every field, nested rows, namespace declarations)
// passes the check for unknown names.
TEST_F(PackTest, ATableOfEveryFieldPassesTheNameCheck) {
    // Replaces the small table of the valid tree with the serializer's fixture, read from the
    // source checkout.
    Put("Data/BuffData.xml", ReadFile(std::filesystem::path(KEEL_SOURCE_DIR) /
                                      "tests/platform/formats/fixtures/buff.xml"));
    PackOk();
}

TEST_F(PackTest, ABuildReplacesTheOutputsOfThePreviousOne) {
    PackOk();
    // The materials folder and its bundle have to go together: an asset in no bundle stops the
    // build, and so does a pattern that matches no file.
    std::filesystem::remove_all(src / "Assets/Res/materials");
    Put("bundles.json", R"({"bundles": [
        {"name": "common", "assets": ["Assets/Res/sprites/common/"]},
        {"name": "ui_login", "assets": ["Assets/Res/prefabs/ui/", "Assets/Res/sprites/login/"]},
        {"name": "hud", "assets": ["Assets/Res/prefabs/hud/"]},
        {"name": "tables", "assets": ["Assets/GameData/"]}]})");
    PackOk();
    // The dropped bundle must be gone from all three places that held it: the server folder, the
    // copy in the package, and the file list.
    EXPECT_FALSE(std::filesystem::exists(Server("data/effects")));
    EXPECT_FALSE(std::filesystem::exists(out / "package" / "assets" / "data" / "effects"));
    EXPECT_EQ(ReadFile(Server("files.txt")).find("data/effects"), std::string::npos);
    for (const auto& e : std::filesystem::directory_iterator(out))  // no work folder left behind
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
}

}  // namespace
}  // namespace keel::testing

namespace keel::testing {
namespace {

// The shell's own resource framework reads what the build wrote for the update server.
TEST_F(PackTest, TheResourceFrameworkLoadsTheBuiltSet) {
    PackOk();
    // Beside the output folder rather than in it, so the built files stay as they are.
    std::filesystem::path writable = out.parent_path() / "writable";
    std::filesystem::create_directories(writable);
    std::filesystem::copy(out / "server" / "data", writable / "data", std::filesystem::copy_options::recursive);
    engine::Application::SetWritableFolder(writable.string());
    // Both managers are process-wide, so instances left from earlier use are dropped before the
    // new folder is read. The resource manager goes first, here and at the end of the test.
    shell::ResourceManager::DestroyInstance();
    shell::AssetBundleManager::DestroyInstance();
    // The configuration maps a resource path to its bundle and dependencies, so it is loaded
    // before a resource is requested by path.
    ASSERT_TRUE(shell::AssetBundleManager::Instance().LoadAssetBundleConfig());

    const std::string login = "Assets/Res/prefabs/ui/Login.prefab";
    auto* tpl = shell::ResourceManager::Instance().LoadResource<engine::GameObjectTemplate>(login);
    ASSERT_NE(tpl, nullptr);
    std::set<std::string> open;
    for (engine::AssetBundle* b : engine::AssetBundle::GetAllLoadedAssetBundles()) open.insert(b->name());
    EXPECT_TRUE(open.contains("ui_login"));
    EXPECT_TRUE(open.contains("common"));  // its dependency, opened with it
    // Releasing the only use of the layout must also close the bundle it came from.
    EXPECT_TRUE(shell::ResourceManager::Instance().ReleaseResouce(login, /*destoryObj=*/true));
    // insert() only adds, so without clearing, ui_login would remain from the first snapshot and
    // the check below would fail.
    open.clear();
    for (engine::AssetBundle* b : engine::AssetBundle::GetAllLoadedAssetBundles()) open.insert(b->name());
    EXPECT_FALSE(open.contains("ui_login"));
    shell::ResourceManager::DestroyInstance();
    shell::AssetBundleManager::DestroyInstance();
}

}  // namespace
}  // namespace keel::testing
