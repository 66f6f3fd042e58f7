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

// JSON arrays nested levels deep.
std::string Deep(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// A 1x1 PNG whose header claims width x height (the decoder reads the header before the data).
std::string PngClaiming(uint32_t width, uint32_t height) {
    // Starts from a complete image and changes just the eight size bytes, so the rest still
    // describes one pixel.
    std::string png = MakePng(1, 1);
    // PNG has an 8-byte signature, then a 4-byte chunk length and a 4-byte chunk type, which puts
    // the width at offset 16 and the height at 20. Both are big-endian, so the highest byte goes
    // first: 9000 is 0x2328 and is written as 00 00 23 28.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    return png;
}

// Makes one good build, then runs each case against the same output folder. A case applies one
// change to a valid source tree and expects exit code 1, an error that starts with the path at
// fault, and outputs identical to those of the good build.
TEST_F(PackTest, BadInputStopsWithTheFileNamed) {
    PackOk();
    // Maps each path below the output folder to its bytes, so a changed, added or deleted file
    // makes a later comparison fail.
    const std::map<std::string, std::string> before = Tree(out);

    // `change` damages the tree, `file` is the path the error must start with, and `reason` is a
    // part of the message, so it may leave out text that varies, such as absolute paths.
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* file;  // below the test's root folder
        const char* reason;
    };
    // Filling this table touches no files. Each lambda runs only when the loop below reaches its
    // case, after the tree has been made valid, and it works on the fixture through its captures.
    const Case cases[] = {
        {"a path in two bundles",
         [&] {
             // The common bundle already takes icon.png through its folder pattern, so naming the
             // file in a second bundle gives it two owners. The message must give both bundles,
             // and for common also the pattern that matched.
             EditRules(
                 R"({"name": "tables")",
                 R"({"name": "extra", "assets": ["Assets/Res/sprites/common/icon.png"]}, {"name": "tables")");
         },
         "src/bundles.json",
         "'Assets/Res/sprites/common/icon.png' is listed twice: by bundle 'common' "
         "('Assets/Res/sprites/common/') and by bundle 'extra'"},
        {"a path twice in one bundle",
         [&] {
             // The folder pattern already covers bg.png, so a repeat within a single bundle counts
             // as a duplicate too.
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
             // The folder pattern next to it still finds files, but that isn't enough: each
             // pattern has to match something by itself.
             EditRules(R"(["Assets/Res/sprites/common/"])",
                       R"(["Assets/Res/sprites/common/", "Assets/Res/sprites/common/gone.png"])");
         },
         "src/bundles.json",
         "bundle 'common': no file matches 'Assets/Res/sprites/common/gone.png'"},
        {"a layout naming a missing asset",
         [&] {
             // The JSON is well formed and the message concerns only the sprite's path. The error
             // names the layout that holds the reference, not the rules file.
             Put("Assets/Res/prefabs/hud/Hud.prefab",
                 R"({"components": [{"type": "SpriteHolder", "fields": {"sprite": "Assets/Res/gone.png"}}]})");
         },
         "src/Assets/Res/prefabs/hud/Hud.prefab",
         "references the missing asset 'Assets/Res/gone.png'"},
        {"a layout naming an unknown component",
         [&] {
             // The bad component sits on a child node so that the message has to show the path of
             // names from the root, Hud/Bar.
             Put("Assets/Res/prefabs/hud/Hud.prefab",
                 R"({"name": "Hud", "children": [{"name": "Bar", "components": [{"type": "Mover"}]}]})");
         },
         "src/Assets/Res/prefabs/hud/Hud.prefab", "node 'Hud/Bar': unknown component type 'Mover'"},
        {"a declared cycle",
         [&] {
             // ui_login already declares common as a dependency, so this one added edge closes a
             // loop of two bundles.
             EditRules(R"("assets": ["Assets/Res/sprites/common/"])",
                       R"("assets": ["Assets/Res/sprites/common/"], "dependencies": ["ui_login"])");
         },
         "src/bundles.json", "bundle dependency cycle: common -> ui_login -> common"},
        {"a cycle through a layout's reference",
         [&] {
             // Only two of the three edges are declared: common to hud, added here, and ui_login
             // to common. The edge from hud to ui_login comes from a sprite that the Hud layout
             // references, so the cycle check has to run on declared and found dependencies
             // together. The expected text stops at "declared in " because an absolute path
             // follows.
             EditRules(R"("assets": ["Assets/Res/sprites/common/"])",
                       R"("assets": ["Assets/Res/sprites/common/"], "dependencies": ["hud"])");
         },
         "src/bundles.json",
         "bundle dependency cycle: common -> hud -> ui_login -> common (common needs hud: declared "
         "in "},
        {"a bundle needing itself",
         [&] {
             // The shortest cycle, a bundle that lists itself, is reported in the same form as the
             // longer ones.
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
         "src/package/settings.json", "not a JSON object"},
        {"a table of an unknown class", [&] { Put("Data/MonsterData.xml", "<MonsterData/>"); },
         "src/Data/MonsterData.xml", "the root element <MonsterData> names no table class"},
        {"a table that is not XML", [&] { Put("Data/BuffData.xml", "<BuffData>"); },
         "src/Data/BuffData.xml", "not valid XML"},
        {"a PNG that is not one", [&] { Put("Assets/Res/sprites/common/icon.png", "GIF89a"); },
         "src/Assets/Res/sprites/common/icon.png", "not a PNG image"},
        {"an atlas whose texture is elsewhere",
         [&] {
             // The atlas falls into the bundle effects by its folder, while icon.png belongs to
             // common. An atlas must share a bundle with its texture, although a material may use
             // a texture from another bundle, as glow.mat does in the valid tree.
             Put("Assets/Res/materials/fx.spriteatlas",
                 R"({"sprites": [{"name": "i", "texture": "Assets/Res/sprites/common/icon.png"}]})");
         },
         "src/Assets/Res/materials/fx.spriteatlas",
         "'Assets/Res/sprites/common/icon.png' must be in this atlas's bundle 'effects', not in "
         "'common'"},
        // Nesting that would exhaust the stack when copied: refused while parsing.
        {"a layout nested very deep",
         [&] { Put("Assets/Res/prefabs/hud/Hud.prefab", Deep(300000)); },
         "src/Assets/Res/prefabs/hud/Hud.prefab", "nested deeper than 512 levels"},
        {"a material nested very deep",
         [&] {
             // The nesting sits inside one property of an otherwise ordinary material, so the
             // depth limit has to hold for inner values and not just for the outermost array.
             Put("Assets/Res/materials/glow.mat",
                 R"({"shader": "UI/Glow", "properties": {"_Deep": )" + Deep(300000) + "}}");
         },
         "src/Assets/Res/materials/glow.mat", "nested deeper than 512 levels"},
        {"skeleton data nested very deep",
         [&] { Put("Assets/Res/materials/hero.skel.json", Deep(300000)); },
         "src/Assets/Res/materials/hero.skel.json", "nested deeper than 512 levels"},
        {"skeleton data with a slot on no bone",
         [&] {
             // The only bone is 'root', so the slot's reference to 'hip' can't be resolved. The
             // JSON itself is valid, which leaves the check between slots and bones to refuse it,
             // and the message gives the position as slots[0].bone.
             Put("Assets/Res/materials/hero.skel.json",
                 R"({"atlases": ["Assets/Res/spine/hero.spriteatlas"], "bones": [{"name": "root"}],
                     "slots": [{"name": "body", "bone": "hip"}]})");
         },
         "src/Assets/Res/materials/hero.skel.json", "slots[0].bone: no bone named 'hip'"},
        {"a channel configuration nested very deep",
         [&] { Put("package/resources/channel.json", R"({"channel": "x", "d": )" + Deep(300000) + "}"); },
         "src/package/resources/channel.json", "nested deeper than 512 levels"},
        {"settings nested very deep",
         [&] { Put("package/settings.json", R"({"d": )" + Deep(300000) + "}"); },
         "src/package/settings.json", "nested deeper than 512 levels"},
        {"a JSON syntax error", [&] { Put("bundles.json", "{\n  \"bundles\": [,]\n}"); },
         "src/bundles.json", "not valid JSON: line 2, column 15: syntax error"},
        {"settings with an application id that is a path",
         [&] { Put("package/settings.json", R"({"applicationId": "../../../escape"})"); },
         "src/package/settings.json", "\"applicationId\" must be a plain name"},
        {"an asset name that is not UTF-8",
         [&] { Put("Assets/Res/sprites/common/\xff\xfe.png", MakePng(1, 1)); },
         "src/Assets/Res/sprites/common/\xff\xfe.png", "the file name is not valid UTF-8"},
        {"a misspelled attribute in a data table",
         [&] {
             Put("Data/BuffData.xml", "<BuffData>\n<AllBuffList Id=\"7\" Nmae=\"Burn\"/>\n</BuffData>");
         },
         "src/Data/BuffData.xml", "line 2: unknown attribute 'Nmae' of <AllBuffList>"},
        {"a misspelled element in a data table",
         [&] { Put("Data/BuffData.xml", "<BuffData>\n\n<AllBufList Id=\"7\"/>\n</BuffData>"); },
         "src/Data/BuffData.xml", "line 3: unknown element <AllBufList> (BuffData/AllBufList)"},
        {"a kinds pattern that matches nothing",
         [&] { EditRules(R"("kinds": {)", R"("kinds": {"Assets/Res/gone/": "texture", )"); },
         "src/bundles.json", "'kinds': no file matches 'Assets/Res/gone/'"},
        {"a script that does not compile", [&] { Put("Lua/game/util.lua", "return {\n"); },
         "src/Lua/game/util.lua", "line 2: unexpected symbol near"},
        {"a PNG too large for the engine",
         [&] { Put("Assets/Res/sprites/common/icon.png", PngClaiming(9000, 9000)); },
         "src/Assets/Res/sprites/common/icon.png", "PNG image too large"},
        {"a PNG cut short after its header",
         [&] { Put("Assets/Res/sprites/common/icon.png", MakePng(8, 4).substr(0, 45)); },
         "src/Assets/Res/sprites/common/icon.png", "bad PNG image"},
        {"a sprite whose suffix is in capitals",
         [&] { Put("Assets/Res/sprites/common/Big.PNG", "GIF89a"); },
         "src/Assets/Res/sprites/common/Big.PNG", "not a PNG image"},
        {"a file link leading outside the tree",
         [&] {
             // The link's target exists and is a real PNG, so the only thing wrong is that it lies
             // in the test's root folder, outside src.
             PutFile(root() / "outside.png", MakePng(1, 1));
             std::filesystem::create_symlink(root() / "outside.png",
                                             src / "Assets/Res/sprites/common/out.png");
         },
         "src/Assets/Res/sprites/common/out.png", "a symbolic link leading outside"},
        {"a link to a folder",
         [&] {
             // The target is inside the source tree, so this case is refused for being a link to a
             // folder and not for leading outside.
             std::filesystem::create_directory_symlink(src / "Assets/Res/sprites/login",
                                                       src / "Assets/Res/sprites/common/login");
         },
         "src/Assets/Res/sprites/common/login", "a symbolic link to a folder"},
        {"a dangling link",
         [&] {
             // create_symlink doesn't need its target to exist, and gone.png is not created, so
             // the link points at nothing.
             std::filesystem::create_symlink(root() / "gone.png",
                                             src / "Assets/Res/sprites/common/gone.png");
         },
         "src/Assets/Res/sprites/common/gone.png", "a symbolic link that leads nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tree has to be valid again before each change. Otherwise damage from an earlier case
        // could fail the build first and the message would name the wrong file.
        MakeValidTree();
        c.change();
        std::ostringstream stdOut, stdErr;
        // Runs the command function itself, since the exit code and the split between the two
        // streams are part of what is checked.
        EXPECT_EQ(app::RunPack({src, out, luaSocket, {}, {}}, stdOut, stdErr), 1);
        // The prefix holds the full path and the colon after it, so a message that mentions the
        // right file only later on doesn't pass.
        std::string expected = "keel pack: " + (root() / c.file).string() + ": ";
        EXPECT_TRUE(stdErr.str().starts_with(expected)) << stdErr.str();
        // Some reasons hold exact positions. In the JSON syntax case the second line is two
        // spaces, the nine characters of the quoted key, a colon, a space and '[', which makes the
        // stray comma column 15.
        EXPECT_NE(stdErr.str().find(c.reason), std::string::npos) << stdErr.str();
        EXPECT_EQ(stdOut.str(), "");
        // Compared inside EXPECT_TRUE, so a mismatch doesn't print the contents of both trees.
        EXPECT_TRUE(Tree(out) == before);  // the last good output stays, no work folder is left
    }
}

TEST_F(PackTest, OutputInsideTheSourceTreeIsRefused) {
    std::string error;
    // Output written below src could be taken as input by the next build. The message is compared
    // whole here and starts directly with the path, without the "keel pack: " that RunPack prints.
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
    // The refused rows are near misses: a folder whose name merely begins the same (uix), extra
    // text after a full file name (.bak), a difference in case, and a wrong suffix behind '**'.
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

// A version needs two integers separated by a dot; text after a second dot is free, so "1.2.beta"
// passes while "1.x" doesn't. The accepted text comes back with only its outer whitespace removed:
// "1.12\n" gives "1.12", and " 1 . 2 " keeps its inner spaces as "1 . 2".
TEST(CheckVersionText, TwoIntegerFieldsFirst) {
    struct Case {
        const char* text;
        const char* version;  // nullptr: refused
    };
    // The refused rows cover a missing, empty or non-numeric field, a doubled sign, and overflow:
    // 2147483648 is one more than the largest 32-bit signed integer. A single sign is accepted, as
    // in "+1.-2".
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
