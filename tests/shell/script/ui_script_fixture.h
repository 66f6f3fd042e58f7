#pragma once
// Test fixture for the UI script bridge: the resource framework over real bundles, the UI
// components registered for templates, and a running LuaClient (AddClient) whose main.lua
// records every "uiFuncCall" in the global text `trace` ("Start(obj:Login) OnShow(Login) ...").

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/scene_layout.h"
#include "platform/uikit/controls_components.h"
#include "platform/uikit/uikit_components.h"
#include "shell/assets/asset_manager.h"
#include "shell/ui/drag_input_components.h"
#include "shell/script/lua_client.h"
#include "shell/script/lua_const.h"
#include "tests/shell/resource/resource_fixture.h"

namespace keel::testing {

inline constexpr const char* UI_MAIN_LUA = R"(
trace = ""
function uiFuncCall(event, arg)
    local name = type(arg) == "string" and arg or ("obj:" .. arg.name)
    trace = trace .. event .. "(" .. name .. ") "
end
function Main() end
)";

class UiScriptTest : public ResourceTest {
protected:
    UiScriptTest() {
        const std::filesystem::path lua = PathOf("lua");
        std::filesystem::create_directories(lua);
        std::ofstream(lua / "main.lua") << UI_MAIN_LUA;
        engine::Application::SetPackageFolder(PathOf("package"));
        shell::LuaConst::Reset();
        shell::LuaConst::zip = false;
        shell::LuaConst::luaResDir = lua.string();
        shell::AssetManager::instance()->configStr = {{"channel", "test"}, {"outLog", true}};
        uikit::RegisterUikitComponents();
        uikit::RegisterControlComponents();
        shell::RegisterDragInputComponents();
    }
    ~UiScriptTest() override {
        eng().Shutdown();
        shell::LuaConst::Reset();
    }

    static void AddClient() {
        engine::GameObject* go = engine::GameObject::Create("ClientProxy");
        go->AddComponent<shell::LuaClient>();
        ASSERT_TRUE(shell::LuaClient::GetMainState()) << "the script host did not start";
    }

    // Runs code in the host; the Lua error message, or "".
    static std::string Run(const std::string& code) {
        try {
            shell::LuaClient::GetMainState()->DoString(code, "test");
        } catch (const luahost::LuaError& e) {
            return e.message();
        }
        return "";
    }
    // A Lua global as text ("" when nil).
    static std::string Text(const char* global) {
        lua_State* L = shell::LuaClient::GetMainState()->L();
        lua_getglobal(L, global);
        std::string v = lua_isnil(L, -1) ? "" : luahost::Check<std::string>(L, -1);
        lua_pop(L, 1);
        return v;
    }
    static std::string Trace() { return Text("trace"); }

    // The saved layout of a hierarchy built live (destroyed afterwards), for a template.
    template <class Build>
    static std::string Layout(Build build) {
        engine::GameObject* root = build();
        std::string layout = engine::DumpHierarchy(*root, engine::Save).dump();
        engine::Engine::DestroyImmediate(root);
        return layout;
    }
};

}  // namespace keel::testing
