#pragma once
// Test fixture for the content build: an engine (to read bundles back), a temporary folder with
// a small valid source tree in it (assets in four bundles, a data table, scripts, a stand-in
// LuaSocket folder, package settings), and helpers to change the tree and run the build.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/pack/content_build.h"
#include "app/pack/pack_layout.h"
#include "platform/engine/component_registry.h"
#include "tests/platform/engine/bundle_fixture.h"

namespace keel::testing {

// A component whose text field may name an asset, as UI images name their sprites.
struct SpriteHolder : engine::ScriptComponent {
    std::string m_Sprite;
    static void Reflect(engine::FieldTable<SpriteHolder>& t) {
        t.Field("sprite", &SpriteHolder::m_Sprite, engine::Save | engine::Clone | engine::Dump);
    }
};

// The rules of the valid tree: ui_login needs common (declared); effects needs common through
// its material's texture; hud needs ui_login through its layout's sprite; tables stands alone.
inline const char* VALID_RULES = R"({
  "bundles": [
    {"name": "common", "assets": ["Assets/Res/sprites/common/"]},
    {"name": "ui_login", "assets": ["Assets/Res/prefabs/ui/Login.prefab", "Assets/Res/sprites/login/*.png"],
     "dependencies": ["common"]},
    {"name": "hud", "assets": ["Assets/Res/prefabs/hud/**"]},
    {"name": "effects", "assets": ["Assets/Res/materials/"]},
    {"name": "tables", "assets": ["Assets/GameData/Data/Binary/"]}
  ],
  "kinds": {"Assets/Res/sprites/common/bg.png": "texture"}
})";

// Every file below a folder with its bytes, but the outputs' ownership markers.
inline std::map<std::string, std::string> Tree(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename() != app::pack::MARKER_FILE)
            files[e.path().lexically_relative(dir).generic_string()] = ReadFile(e.path());
    return files;
}

class PackTest : public EngineTest {
protected:
    PackTest() {
        engine::ComponentRegistry::Instance().Register<SpriteHolder>("SpriteHolder");
        std::string pattern =
            (std::filesystem::temp_directory_path() / "keel_pack_XXXXXX").string();
        m_root = ::mkdtemp(pattern.data());
        src = m_root / "src";
        out = m_root / "out";
        luaSocket = m_root / "luasocket";
        MakeValidTree();
    }
    ~PackTest() override { std::filesystem::remove_all(m_root); }

    // (Re)writes the valid source tree and LuaSocket folder.
    void MakeValidTree() {
        std::filesystem::remove_all(src);
        std::filesystem::remove_all(luaSocket);
        Put("bundles.json", VALID_RULES);
        Put("version.txt", "1.2\n");
        Put("Assets/Res/sprites/common/icon.png", MakePng(8, 4));
        Put("Assets/Res/sprites/common/bg.png", MakePng(2, 2));
        Put("Assets/Res/sprites/login/logo.png", MakePng(3, 5));
        Put("Assets/Res/prefabs/ui/Login.prefab",
            R"({"name": "Login", "children": [{"name": "Logo", "components": [{"type": "SpriteHolder",
                "fields": {"sprite": "Assets/Res/sprites/login/logo.png"}}]}]})");
        Put("Assets/Res/prefabs/hud/Hud.prefab",
            R"({"name": "Hud", "components": [{"type": "SpriteHolder",
                "fields": {"sprite": "Assets/Res/sprites/login/logo.png"}}, {"type": "Collider"}]})");
        Put("Assets/Res/materials/glow.mat",
            R"({"shader": "UI/Glow", "properties": {"_MainTex": "Assets/Res/sprites/common/icon.png"}})");
        Put("Data/BuffData.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<BuffData><AllBuffList Id="7" Name="Burn" OutLook="fx" Time="2.5" BuffType="Ranshao"><AllString>a</AllString></AllBuffList></BuffData>)");
        Put("Lua/main.lua", "function Main() end\n");
        Put("Lua/game/ui/Login.lua", "return {name = 'Login'}\n");
        Put("Lua/game/util.lua", "return {}\n");
        Put("package/settings.json", R"({"applicationId": "com.keel.test"})");
        Put("package/resources/channel.json", R"({"channel": "test", "outLog": false})");
        for (const char* f :
             {"socket.lua", "ltn12.lua", "mime.lua", "socket/http.lua", "socket/url.lua"})
            PutFile(luaSocket / f, std::string("-- ") + f + "\n");
    }

    // Writes a file of the source tree (creating folders).
    void Put(const std::string& rel, const std::string& bytes) { PutFile(src / rel, bytes); }
    static void PutFile(const std::filesystem::path& p, const std::string& bytes) {
        std::filesystem::create_directories(p.parent_path());
        WriteFile(p, bytes);
    }

    // Builds src into dest; false with *error on failure.
    bool Pack(const std::filesystem::path& dest, std::string* error) {
        app::pack::PackSummary summary;
        return app::pack::BuildContent({src, dest, luaSocket, {}, {}}, &summary, error);
    }
    void PackOk() {
        std::string error;
        ASSERT_TRUE(Pack(out, &error)) << error;
    }

    std::filesystem::path Server(const std::string& rel) const { return out / "server" / rel; }
    // Replaces the text from with to in the rules file.
    void EditRules(const std::string& from, const std::string& to) {
        std::string rules = ReadFile(src / "bundles.json");
        size_t at = rules.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        Put("bundles.json", rules.replace(at, from.size(), to));
    }
    const std::filesystem::path& root() const { return m_root; }

    std::filesystem::path src, out, luaSocket;

private:
    std::filesystem::path m_root;
};

}  // namespace keel::testing
