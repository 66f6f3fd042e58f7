// AssetManager from Lua: the start-up routine reaches scripts unstarted, runs once started on a
// behaviour, and a script routine waits for its end.
#include "shell/assets/asset_manager_lua.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/luahost/engine_types.h"
#include "platform/luahost/luahost.h"
#include "shell/assets/asset_manager.h"
#include "tests/shell/resource/resource_fixture.h"

using namespace keel;

namespace {

constexpr const char* PREFAB = "Assets/Res/prefabs/ui/Hello.prefab";

class AssetManagerLua : public keel::testing::ResourceTest {
protected:
    AssetManagerLua() : lua(std::make_unique<luahost::LuaState>()) {
        WriteConfig({{PREFAB, "ui"}});  // read when the framework is brought up
        AddFramework();
        luahost::RegisterEngineTypes(lua->L());
        shell::RegisterAssetManager(lua->L());
        auto* host = engine::GameObject::Create("Lua")->AddComponent<engine::ScriptComponent>();
        luahost::InstallScriptRoutines(*lua, host);
    }
    // Runs code; the Lua error message, or "".
    std::string Run(const std::string& code) {
        try {
            lua->DoString(code, "test");
        } catch (const luahost::LuaError& e) {
            return e.message();
        }
        return "";
    }
    // RFramework.InitLoad has read the bundle configuration.
    static bool FrameworkUp() { return Item(PREFAB) != nullptr; }

    std::unique_ptr<luahost::LuaState> lua;
};

}  // namespace

TEST_F(AssetManagerLua, LoadAssetBundlesRunsOnlyOnceStartedAndEndsOneFrameLater) {
    ASSERT_EQ(Run(R"(
        routine = AssetManager.instance:loadAssetBundles()
        assert(tostring(routine):find("^Engine.Routine: "))
    )"),
              "");
    eng().RunFrames(2);
    EXPECT_FALSE(FrameworkUp()) << "nothing runs before the routine is started";

    ASSERT_EQ(Run(R"(
        coroutine.start(function()
            done = AssetManager.instance:StartCoroutine(routine)
            started = Engine.Time.frameCount
            coroutine.www(done)
            resumed = Engine.Time.frameCount
        end)
    )"),
              "");
    EXPECT_TRUE(FrameworkUp()) << "InitLoad runs when the routine starts";
    EXPECT_EQ(Run("assert(not done.isDone)"), "");
    eng().RunFrames(1);
    EXPECT_EQ(Run("assert(done.isDone and resumed == nil)"), "") << "it ends after one frame";
    eng().RunFrames(1);
    EXPECT_EQ(Run("assert(resumed == started + 2, resumed)"), "")
        << "the waiting routine goes on in the frame after the end";

    EXPECT_NE(Run("AssetManager.instance:StartCoroutine(routine)").find("already started"),
              std::string::npos);
    EXPECT_EQ(Run("AssetManager.instance:loadAssetBundles()"), "")
        << "each call makes a new routine, and an unstarted one is simply dropped";
}

TEST_F(AssetManagerLua, ARoutineOutlivingItsManagerDoesNothing) {
    ASSERT_EQ(Run(R"(
        local am = AssetManager.instance
        local routine = am:loadAssetBundles()
        Engine.Object.DestroyImmediate(am.gameObject)
        local other = AssetManager.instance
        assert(other ~= am)
        assert(other:StartCoroutine(routine).isDone)
    )"),
              "");
    EXPECT_FALSE(FrameworkUp());
}
