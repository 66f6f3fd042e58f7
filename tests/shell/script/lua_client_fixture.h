#pragma once
// Test fixture for the script host: an engine, a package folder and a writable folder on disk,
// writers of real script bundle sets, and a LuaClient on a scene object.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/engine/asset_bundle_writer.h"
#include "platform/engine/engine.h"
#include "platform/engine/preferences.h"
#include "shell/script/lua_client.h"
#include "shell/script/lua_const.h"
#include "tests/platform/engine/engine_fixture.h"

namespace keel::testing {

// Scripts by name ("main.lua", "game/ui/Login"), as the content build packs them.
using Scripts = std::map<std::string, std::string>;

class LuaClientTest : public EngineTest {
protected:
    LuaClientTest() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "keel_luaclient_XXXXXX").string();
        m_root = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(m_root / "package" / "assets");
        std::filesystem::create_directories(m_root / "data");
        engine::Application::SetPackageFolder((m_root / "package").string());
        engine::Application::SetWritableFolder((m_root / "data").string());
        engine::Preferences::Close();  // values in memory only
        shell::LuaConst::Reset();
    }
    ~LuaClientTest() override {
        eng().Shutdown();
        engine::Preferences::Close();
        std::filesystem::remove_all(m_root);
    }

    std::filesystem::path builtIn() const { return m_root / "package" / "assets"; }
    std::filesystem::path writable() const { return m_root / "data"; }

    // Writes one bundle file of text assets under <base>/Android/<name>.
    static void WriteTextBundle(const std::filesystem::path& base, const std::string& name,
                                const std::map<std::string, std::string>& assets) {
        engine::AssetBundleWriter w;
        for (const auto& [asset, text] : assets) w.Add(asset, engine::AssetKind::Text, text);
        std::filesystem::create_directories(base / "Android");
        std::string error;
        ASSERT_TRUE(w.Write((base / "Android" / name).string(), &error)) << error;
    }

    // Writes the script bundles of scripts and their manifest bundle under <base>/Android.
    static void WriteScriptSet(const std::filesystem::path& base, const Scripts& scripts) {
        std::map<std::string, std::map<std::string, std::string>> bundles;
        for (const auto& [name, code] : scripts) {
            luahost::ScriptReader::Location loc = luahost::ScriptReader::Locate(name);
            bundles[loc.bundle][loc.asset] = code;
        }
        std::string manifest = R"({"bundles": [)";
        for (const auto& [bundle, assets] : bundles) {
            WriteTextBundle(base, bundle, assets);
            manifest +=
                (manifest.back() == '[' ? "" : ",") + std::string(R"({"name": ")") + bundle + "\"}";
        }
        manifest += "]}";
        engine::AssetBundleWriter w;
        w.Add("AssetBundleManifest", engine::AssetKind::Manifest, manifest);
        std::string error;
        ASSERT_TRUE(w.Write((base / "Android" / "Android").string(), &error)) << error;
    }

    // Adds the host to a new scene object (which survives scene loads) and returns it.
    template <class Client = shell::LuaClient>
    Client* AddClient() {
        engine::GameObject* go = engine::GameObject::Create("ClientProxy");
        engine::Engine::KeepAcrossScenes(go);
        return go->AddComponent<Client>();
    }

    // A Lua global of the running host.
    template <class T>
    T Global(const char* name) {
        lua_State* L = shell::LuaClient::GetMainState()->L();
        lua_getglobal(L, name);
        T v = luahost::Opt<T>(L, -1, T{});
        lua_pop(L, 1);
        return v;
    }

    // Runs code in the running host; the Lua error message, or "".
    std::string Run(const std::string& code) {
        try {
            shell::LuaClient::GetMainState()->DoString(code, "test");
        } catch (const luahost::LuaError& e) {
            return e.message();
        }
        return "";
    }

    bool LoggedContaining(std::string_view text, engine::LogType type) const {
        for (auto& l : logs)
            if (l.first == type && l.second.find(text) != std::string::npos) return true;
        return false;
    }

private:
    std::filesystem::path m_root;
};

}  // namespace keel::testing
