// What scripts see of the classes LuaClient binds: LuaConst, AssetManager, the engine's bundles
// and assets (from real bundle files), and the script bundles' text lookup.
#include <gtest/gtest.h>

#include "shell/assets/asset_manager.h"
#include "tests/platform/engine/bundle_fixture.h"
#include "tests/shell/script/lua_client_fixture.h"

using namespace keel;
using keel::shell::LuaClient;
using keel::shell::LuaConst;

namespace {

// Runs Lua chunks in a live client and checks the bindings from both sides: asserts inside a chunk
// cover what the script sees, and the C++ expectations after it cover what the script changed. Run
// gives back the text of a script error, so an empty string means the whole chunk held and a
// non-empty one shows that an operation was refused. Bundles and settings that a test needs are
// prepared before StartHost, and chunks share state through Lua globals.
class ScriptBindings : public keel::testing::LuaClientTest {
protected:
    // Starts a host whose Main is empty.
    void StartHost(const keel::testing::Scripts& extra = {}) {
        // The copy is needed because extra is const. main.lua is set after the copy, so an entry
        // of that name in extra is replaced by the empty Main.
        keel::testing::Scripts scripts = extra;
        scripts["main.lua"] = "function Main() end";
        WriteScriptSet(builtIn(), scripts);
        // The script set has to be on disk before AddClient, because bInited is expected to be
        // true as soon as the call returns.
        ASSERT_TRUE(AddClient()->bInited);
    }
};

TEST_F(ScriptBindings, LuaConstFieldsReadAndWriteBothWays) {
    StartHost();
    EXPECT_EQ(Run(R"(
        assert(LuaConst.zip == true and LuaConst.openLuaSocket == true and LuaConst.osDir == "Android")
        assert(LuaConst.luaDir == Engine.Application.dataPath .. "/Lua")
        assert(LuaConst.protoFileDir == Engine.Application.streamingAssetsPath)
        assert(LuaConst.luaResDir == Engine.Application.persistentDataPath .. "/Android/Lua")
        LuaConst.osDir = "Desktop"
        LuaConst.zip = false
    )"),
              "");
    // The script's assignments must show up in the static C++ fields themselves, not in a copy
    // held by Lua.
    EXPECT_EQ(LuaConst::osDir, "Desktop");
    EXPECT_FALSE(LuaConst::zip);
    // Lua would treat any string as true in a condition, so this proves that the binding checks
    // the type instead of converting by truthiness.
    EXPECT_NE(Run("LuaConst.zip = 'yes'"), "");
}

TEST_F(ScriptBindings, AssetManagerConfigurationAsATable) {
    // The JSON mixes text, a boolean, an array, a null and a fraction so that one table covers
    // each conversion. Lua counts from one, so ids[2] in the script is the 4, and the null key k
    // reads as nil.
    shell::AssetManager::instance()->configStr = nlohmann::json::parse(
        R"({"channel": "tap", "outLog": true, "ids": [3, 4], "nested": {"k": null, "x": 1.5}})");
    StartHost();
    // The script changes its table and then assigns the whole of it back to configStr, so the
    // value makes the trip in both directions before C++ looks at it.
    EXPECT_EQ(Run(R"(
        local am = AssetManager.instance
        local cfg = am.configStr
        assert(cfg.channel == "tap" and cfg.outLog == true and cfg.ids[2] == 4)
        assert(cfg.nested.x == 1.5 and cfg.nested.k == nil)
        cfg.channel = "quick"
        am.configStr = cfg
        am.versionInfo = "2.0.1"
    )"),
              "");
    auto* am = shell::AssetManager::instance();
    EXPECT_EQ(am->configStr["channel"], "quick");
    // ids must come back as a JSON array. A Lua table does not tell lists from maps, so a careless
    // conversion could give an object with the keys 1 and 2.
    EXPECT_EQ(am->configStr["ids"], nlohmann::json::array({3, 4}));
    EXPECT_EQ(am->versionInfo, "2.0.1");
    // JSON object keys are strings, so a table keyed by a boolean has no JSON form and the
    // assignment must raise an error.
    EXPECT_NE(Run("AssetManager.instance.configStr = {[true] = 1}"), "");
}

TEST_F(ScriptBindings, BundlesAndAssetsFromScripts) {
    engine::AssetBundleWriter w;
    // The length 8 is given because the text holds a zero byte: 2 characters, the zero, then 5
    // more. Without it std::string would stop after "hi".
    w.Add("Assets/Res/data/hello.txt", engine::AssetKind::Text, std::string("hi\0there", 8));
    w.Add("Assets/Res/tex/bg.png", engine::AssetKind::Texture2D, keel::testing::MakePng(4, 3));
    w.Add("Assets/Res/ui/icon.png", engine::AssetKind::Sprite, keel::testing::MakePng(5, 2));
    w.Add("Assets/Res/mat/glow.mat", engine::AssetKind::Material,
          R"({"shader": "UI/Glow", "properties": {"_Power": 2, "_Color": [1, 0, 0, 1]}})");
    // 4000 samples at 8000 per second give the clip length of 0.5 that the script expects.
    w.Add("Assets/Res/sound/click.wav", engine::AssetKind::AudioClip,
          keel::testing::MakeWav(8000, 1, 4000));
    std::string path = (writable() / "res_bundle").string();
    std::string error;
    ASSERT_TRUE(w.Write(path, &error)) << error;
    StartHost();
    lua_State* L = LuaClient::GetMainState()->L();
    // The path goes in as a global instead of being pasted into the chunk, so backslashes or
    // quotes in it need no escaping.
    lua_pushstring(L, path.c_str());
    lua_setglobal(L, "bundlePath");

    // The raw string leaves \0 for Lua to turn into the zero byte. Asking for an asset under the
    // wrong kind or an unknown name gives nil, not an error. After Unload(true) the script's
    // references to the bundle and to assets loaded from it count as null.
    EXPECT_EQ(Run(R"(
        local b = Engine.AssetBundle.LoadFromFile(bundlePath)
        assert(b.path == bundlePath and b:Contains("Assets/Res/tex/bg.png"))
        assert(#b:GetAllAssetNames() == 5)
        local text = b:LoadAsset("Assets/Res/data/hello.txt")
        assert(text.text == "hi\0there" and #text.bytes == 8 and text.kind == Engine.AssetKind.Text)
        local tex = b:LoadAsset("Assets/Res/tex/bg.png", Engine.AssetKind.Texture2D)
        assert(tex.width == 4 and tex.height == 3)
        local sprite = b:LoadAsset("Assets/Res/ui/icon.png")
        assert(sprite.rect.width == 5 and sprite.rect.height == 2 and sprite.pivot.x == 0.5)
        local mat = b:LoadAsset("Assets/Res/mat/glow.mat")
        assert(mat.shaderName == "UI/Glow" and mat:GetFloat("_Power") == 2 and mat:HasProperty("_Color"))
        mat:SetColor("_Color", Engine.Color.New(0, 1, 0, 1))
        assert(mat:GetColor("_Color").g == 1)
        local clip = b:LoadAsset("Assets/Res/sound/click.wav")
        assert(clip.length == 0.5 and clip.frequency == 8000 and clip.channels == 1 and clip.samples == 4000)
        assert(b:LoadAsset("Assets/Res/tex/bg.png", Engine.AssetKind.Sprite) == nil)
        assert(b:LoadAsset("nope") == nil)
        b:Unload(true)
        assert(IsNull(b) and IsNull(text) and IsNull(clip))
    )"),
              "");
}

TEST_F(ScriptBindings, AsyncBundleLoadsFromARoutine) {
    engine::AssetBundleWriter w;
    w.Add("a.txt", engine::AssetKind::Text, "async text");
    std::string path = (writable() / "async_bundle").string();
    std::string error;
    ASSERT_TRUE(w.Write(path, &error)) << error;
    StartHost();
    lua_State* L = LuaClient::GetMainState()->L();
    lua_pushstring(L, path.c_str());
    lua_setglobal(L, "bundlePath");
    // The chunk only starts the routine, so an empty error here does not mean that the load
    // worked. The text arrives in the global result during a later tick.
    EXPECT_EQ(Run(R"(
        coroutine.start(function()
          local open = Engine.AssetBundle.LoadFromFileAsync(bundlePath)
          coroutine.www(open)
          local req = open.assetBundle:LoadAssetAsync("a.txt")
          coroutine.www(req)
          result = req.asset.text
        end)
    )"),
              "");
    // The loop ends as soon as result is filled. The limit of 5000 rounds with a sleep of 1 ms
    // each allows at least five seconds, and if it runs out result is still empty and the check
    // below fails.
    for (int i = 0; i < 5000 && Global<std::string>("result").empty(); ++i) {
        eng().Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Global<std::string>("result"), "async text");
}

TEST_F(ScriptBindings, ManifestAndTextLookupOfScriptBundles) {
    WriteTextBundle(builtIn(), "lua_proto", {{"login.pb", "message Login {}"}});
    // The script game/Data ends up in the bundle lua_game as Data.lua.bytes, while main.lua goes
    // to lua. With the manifest bundle that makes the three loaded bundles the chunk counts.
    StartHost({{"game/Data", "return 1"}});
    // The script set's manifest lists lua and lua_game; lua_proto is outside it.
    EXPECT_EQ(Run(R"(
        assert(ScriptFiles.GetText("lua_game", "Data.lua.bytes") == "return 1")
        assert(ScriptFiles.GetText("lua_game", "Missing.lua.bytes") == "")
        assert(ScriptFiles.GetText("lua_proto", "login.pb") == "")
        local loaded = Engine.AssetBundle.GetAllLoadedAssetBundles()
        assert(#loaded == 3, #loaded)   -- the manifest bundle and two script bundles
        local manifest
        for _, b in ipairs(loaded) do
          if b:Contains("AssetBundleManifest") then manifest = b:LoadAsset("AssetBundleManifest") end
        end
        local names = manifest:GetAllAssetBundles()
        assert(names[1] == "lua" and names[2] == "lua_game" and #manifest:GetAllDependencies("lua") == 0)
        assert(#manifest:GetDirectDependencies("lua_game") == 0)
    )"),
              "");
    // Disposing of the state unloads every script bundle.
    LuaClient::Instance->Destroy();
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(ScriptBindings, DestroyedSceneObjectsFailCleanly) {
    StartHost();
    // go and t are globals so that later chunks can reach them. Destroy only marks the object,
    // which is why it is still not null within the same chunk.
    EXPECT_EQ(Run(R"(
        go = Engine.GameObject.New("Doomed")
        t = go.transform
        Engine.Object.Destroy(go)
        assert(not IsNull(go))
    )"),
              "");
    // The pending destruction is carried out in this tick, and the transform goes together with
    // its object.
    eng().Tick();
    EXPECT_EQ(Run("assert(IsNull(go) and IsNull(t))"), "");
    // A property read and a method call are both tried, since each must turn a dead object into a
    // script error.
    EXPECT_NE(Run("return t.position").find("destroyed object"), std::string::npos);
    EXPECT_NE(Run("t:SetAsLastSibling()").find("destroyed object"), std::string::npos);
}

}  // namespace

TEST_F(ScriptBindings, AssetManagerLoadsCallBackAndFailWithScriptErrors) {
    StartHost();
    // got starts as "unset" so that a callback given nil can be told from one that never ran. The
    // counts are checked right after each call, which shows that a failed load calls back before
    // the call returns.
    EXPECT_EQ(Run(R"(
        local am = AssetManager.instance
        local calls, got = 0, "unset"
        am:LoadGameObjectAsset("Assets/Res/prefabs/ui/None.prefab", "Prefab", function(a)
            calls = calls + 1
            got = a
        end)
        assert(calls == 1 and got == nil)
        am:LoadGameObjectAsset("Assets/Res/prefabs/ui/None.prefab", "prefab")  -- no callback
        am:LoadAssetSpriteChildAsset("Assets/Res/atlas/none.spriteatlas", "star", function(s)
            calls = calls + 1
            assert(s == nil)
        end)
        assert(calls == 2)
        am:Init()
    )"),
              "");
    // Unlike the failed loads above, which hand nil to the callback, this failure reaches the
    // script as an error carrying the C++ message.
    EXPECT_NE(Run("AssetManager.instance:GetAllDependencies('ui')").find("no bundle manifest is loaded"),
              std::string::npos);
}
