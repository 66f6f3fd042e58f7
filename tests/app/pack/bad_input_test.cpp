// Bad input stops the content build with a message naming the file, a non-zero exit code, and
// the previous outputs left as they were.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "app/pack/bundle_rules.h"
#include "app/pack/pack_error.h"
#include "app/pack/resource_files.h"
#include "app/pack_command.h"
#include "tests/app/pack/pack_fixture.h"

namespace keel::testing {
namespace {

TEST_F(PackTest, BadInputStopsWithTheFileNamed) {
    PackOk();
    const std::map<std::string, std::string> before = Tree(out);

    struct Case {
        const char* what;
        std::function<void()> change;
        const char* file;  // below the test's root folder
        const char* reason;
    };
    const Case cases[] = {
        {"a path in two bundles",
         [&] {
             EditRules(
                 R"({"name": "tables")",
                 R"({"name": "extra", "assets": ["Assets/Res/sprites/common/icon.png"]}, {"name": "tables")");
         },
         "src/bundles.json",
         "'Assets/Res/sprites/common/icon.png' is listed twice: by bundle 'common' "
         "('Assets/Res/sprites/common/') and by bundle 'extra'"},
        {"a path twice in one bundle",
         [&] {
             EditRules(R"(["Assets/Res/sprites/common/"])",
                       R"(["Assets/Res/sprites/common/", "Assets/Res/sprites/common/bg.png"])");
         },
         "src/bundles.json", "'Assets/Res/sprites/common/bg.png' is listed twice"},
        {"a data table and an asset at one path",
         [&] { Put("Assets/GameData/Data/Binary/BuffData.bytes", "x"); }, "src/Data/BuffData.xml",
         "listed twice: this file and "},
        {"an asset in no bundle", [&] { Put("Assets/Res/sound/click.wav", MakeWav(8000, 1, 8)); },
         "src/bundles.json", "the asset 'Assets/Res/sound/click.wav' is not assigned to a bundle"},
        {"a listed file that is missing",
         [&] {
             EditRules(R"(["Assets/Res/sprites/common/"])",
                       R"(["Assets/Res/sprites/common/", "Assets/Res/sprites/common/gone.png"])");
         },
         "src/bundles.json",
         "bundle 'common': no file matches 'Assets/Res/sprites/common/gone.png'"},
        {"a layout naming a missing asset",
         [&] {
             Put("Assets/Res/prefabs/hud/Hud.prefab",
                 R"({"components": [{"type": "SpriteHolder", "fields": {"sprite": "Assets/Res/gone.png"}}]})");
         },
         "src/Assets/Res/prefabs/hud/Hud.prefab",
         "references the missing asset 'Assets/Res/gone.png'"},
        {"a layout naming an unknown component",
         [&] {
             Put("Assets/Res/prefabs/hud/Hud.prefab",
                 R"({"name": "Hud", "children": [{"name": "Bar", "components": [{"type": "Mover"}]}]})");
         },
         "src/Assets/Res/prefabs/hud/Hud.prefab", "node 'Hud/Bar': unknown component type 'Mover'"},
        {"a declared cycle",
         [&] {
             EditRules(R"("assets": ["Assets/Res/sprites/common/"])",
                       R"("assets": ["Assets/Res/sprites/common/"], "dependencies": ["ui_login"])");
         },
         "src/bundles.json", "bundle dependency cycle: common -> ui_login -> common"},
        {"a cycle through a layout's reference",
         [&] {
             EditRules(R"("assets": ["Assets/Res/sprites/common/"])",
                       R"("assets": ["Assets/Res/sprites/common/"], "dependencies": ["hud"])");
         },
         "src/bundles.json",
         "bundle dependency cycle: common -> hud -> ui_login -> common (common needs hud: declared "
         "in "},
        {"a bundle needing itself",
         [&] {
             EditRules(R"("assets": ["Assets/GameData/Data/Binary/"])",
                       R"("assets": ["Assets/GameData/Data/Binary/"], "dependencies": ["tables"])");
         },
         "src/bundles.json", "bundle dependency cycle: tables -> tables"},
        {"an unknown dependency",
         [&] { EditRules(R"("dependencies": ["common"])", R"("dependencies": ["comon"])"); },
         "src/bundles.json", "bundle 'ui_login' depends on 'comon', which is not listed"},
        {"a reserved bundle name", [&] { EditRules(R"("name": "tables")", R"("name": "data")"); },
         "src/bundles.json", "bundle name 'data' is reserved"},
        {"rules that are not JSON", [&] { Put("bundles.json", "{"); }, "src/bundles.json",
         "not valid JSON"},
        {"no rules file", [&] { std::filesystem::remove(src / "bundles.json"); },
         "src/bundles.json", "missing file"},
        {"no version file", [&] { std::filesystem::remove(src / "version.txt"); },
         "src/version.txt", "missing file"},
        {"a version of one field", [&] { Put("version.txt", "1\n"); }, "src/version.txt",
         "a version needs two integer fields"},
        {"no entry script", [&] { std::filesystem::remove(src / "Lua/main.lua"); },
         "src/Lua/main.lua", "missing file"},
        {"two scripts on one bundle asset", [&] { Put("Lua/Game/ui/Login.lua", "return 1\n"); },
         "src/Lua/game/ui/Login.lua", "listed twice: this file and "},
        {"a script in a dotted folder", [&] { Put("Lua/game.v2/Login.lua", "return 1\n"); },
         "src/Lua/game.v2/Login.lua", "a script folder name can't hold '.' (bundle 'lua_game.v2')"},
        {"no LuaSocket file", [&] { std::filesystem::remove(luaSocket / "mime.lua"); },
         "luasocket/mime.lua", "missing file"},
        {"no channel configuration",
         [&] { std::filesystem::remove(src / "package/resources/channel.json"); },
         "src/package/resources/channel.json", "missing file"},
        {"settings that are not an object", [&] { Put("package/settings.json", "[]"); },
         "src/package/settings.json", "must be a JSON object"},
        {"a table of an unknown class", [&] { Put("Data/MonsterData.xml", "<MonsterData/>"); },
         "src/Data/MonsterData.xml", "the root element <MonsterData> names no table class"},
        {"a table that is not XML", [&] { Put("Data/BuffData.xml", "<BuffData>"); },
         "src/Data/BuffData.xml", "not valid XML"},
        {"a PNG that is not one", [&] { Put("Assets/Res/sprites/common/icon.png", "GIF89a"); },
         "src/Assets/Res/sprites/common/icon.png", "not a PNG image"},
        {"an atlas whose texture is elsewhere",
         [&] {
             Put("Assets/Res/materials/fx.spriteatlas",
                 R"({"sprites": [{"name": "i", "texture": "Assets/Res/sprites/common/icon.png"}]})");
         },
         "src/Assets/Res/materials/fx.spriteatlas",
         "'Assets/Res/sprites/common/icon.png' must be in this atlas's bundle 'effects', not in "
         "'common'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeValidTree();
        c.change();
        std::ostringstream stdOut, stdErr;
        EXPECT_EQ(app::RunPack({src, out, luaSocket, {}}, stdOut, stdErr), 1);
        std::string expected = "keel pack: " + (root() / c.file).string() + ": ";
        EXPECT_TRUE(stdErr.str().starts_with(expected)) << stdErr.str();
        EXPECT_NE(stdErr.str().find(c.reason), std::string::npos) << stdErr.str();
        EXPECT_EQ(stdOut.str(), "");
        EXPECT_TRUE(Tree(out) == before);  // the last good output stays, no work folder is left
    }
}

TEST_F(PackTest, OutputInsideTheSourceTreeIsRefused) {
    std::string error;
    EXPECT_FALSE(Pack(src / "build", &error));
    EXPECT_EQ(error,
              (src / "build").string() + ": the output folder can't be inside the source tree");
}

TEST(PatternMatches, FoldersFilesAndWildcards) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    };
    const Case cases[] = {
        {"Assets/Res/ui/", "Assets/Res/ui/a.png", true},
        {"Assets/Res/ui/", "Assets/Res/ui/deep/a.png", true},
        {"Assets/Res/ui/", "Assets/Res/uix/a.png", false},
        {"Assets/Res/ui/a.png", "Assets/Res/ui/a.png", true},
        {"Assets/Res/ui/a.png", "Assets/Res/ui/a.png.bak", false},
        {"Assets/Res/ui/A.png", "Assets/Res/ui/a.png",
         false},  // case-sensitive, as resource keys are
        {"Assets/Res/ui/*.png", "Assets/Res/ui/a.png", true},
        {"Assets/Res/ui/*.png", "Assets/Res/ui/deep/a.png", false},
        {"Assets/Res/**/*.png", "Assets/Res/ui/deep/a.png", true},
        {"Assets/Res/**.png", "Assets/Res/a.txt", false},
        {"Assets/*/ui/", "Assets/Res/ui/a.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.path);
        EXPECT_EQ(app::pack::PatternMatches(c.pattern, c.path), c.matches);
    }
}

TEST(CheckVersionText, TwoIntegerFieldsFirst) {
    struct Case {
        const char* text;
        const char* version;  // nullptr: refused
    };
    const Case cases[] = {
        {"1.0", "1.0"},     {"1.12\n", "1.12"},       {" 1 . 2 ", "1 . 2"},
        {"+1.-2", "+1.-2"}, {"1.2.beta", "1.2.beta"}, {"1", nullptr},
        {"", nullptr},      {"a.1", nullptr},         {"1.x", nullptr},
        {"1..2", nullptr},  {"+-1.0", nullptr},       {"2147483648.0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.version) {
            EXPECT_EQ(app::pack::CheckVersionText(c.text, "version.txt"), c.version);
        } else {
            EXPECT_THROW(app::pack::CheckVersionText(c.text, "version.txt"), app::pack::PackError);
        }
    }
}

}  // namespace
}  // namespace keel::testing
