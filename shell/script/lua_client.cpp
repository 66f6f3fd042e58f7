// LuaClient: start-up, calls into Lua, application and scene events, shut-down.
#include "shell/script/lua_client.h"

#include <chrono>

#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/luahost/engine_types.h"
#include "platform/luamods/luamods.h"
#include "platform/native/desktop_activity_lua.h"
#include "platform/scroller/scroller_lua.h"
#include "platform/sdk/sdk_lua.h"
#include "platform/skeleton/skeleton_lua.h"
#include "platform/tween/tween_lua.h"
#include "platform/uikit/uikit_lua.h"
#include "shell/assets/asset_manager_lua.h"
#include "shell/base/composite_format.h"
#include "shell/boot/log_cat_lua.h"
#include "shell/media/audio_manager_lua.h"
#include "shell/media/video_player_view_lua.h"
#include "shell/net/byte_buffer_lua.h"
#include "shell/net/http_util_lua.h"
#include "shell/net/network_manager_lua.h"
#include "shell/script/controller_lua.h"
#include "shell/script/external_interface_lua.h"
#include "shell/script/game_object_util_lua.h"
#include "shell/script/lua_const.h"
#include "shell/script/lua_const_lua.h"
#include "shell/script/script_bundles.h"
#include "shell/script/ui_lua_behaviour_lua.h"
#include "shell/script/ui_manager_lua.h"
#include "shell/services/csj_ad_manager_lua.h"
#include "shell/services/util_analytics_lua.h"
#include "shell/services/util_channel_lua.h"
#include "shell/ui/drag_input_lua.h"
#include "shell/ui/tween_components_lua.h"
#include "shell/ui/visual_effects_lua.h"
#include "shell/update/util_lua.h"

namespace keel::shell {

using engine::Log;
using luahost::LuaError;

void LuaClient::Awake() {
    // Set before Init because start-up already runs scripts, and CallLuaFunc and GetMainState find
    // the Lua state through Instance.
    Instance = this;
    // Must come before Init: CreateState reads zip, luaResDir and osDir from LuaConst, and
    // OpenLibs reads openLuaSocket.
    LuaConst::EnsureInitialised();
    try {
        Init();
    } catch (const LuaError& e) {
        luahost::ReportLuaError(e);
        return;
    } catch (const std::exception& e) {
        Log::Error(std::string("LuaClient start-up failed: ") + e.what());
        return;
    }
    // Reached when Init did not throw. After a failure the flag is not set, no scene listener is
    // added, and pause and focus events are logged but not passed to Lua.
    bInited = true;
    m_sceneListener = engine::SceneManager::AddSceneLoadedListener(
        [this](engine::Scene& scene) { OnSceneLoaded(scene); });
}

void LuaClient::Init() {
    // The order matters: the opener must exist before CreateState uses it for bundles, the state
    // before its libraries are opened, and the bound classes before main.lua runs and may use
    // them.
    InitLoader();
    CreateState();
    OpenLibs();
    // Clears whatever opening the libraries left on the stack, so Bind starts with an empty one.
    lua_settop(luaState->L(), 0);
    Bind();
    LoadLuaFiles();
}

void LuaClient::InitLoader() {
    m_opener = std::make_unique<EngineBundleOpener>();
}

void LuaClient::CreateState() {
    luaState = std::make_unique<luahost::LuaState>();
    luaState->SetOwner(this);
    luahost::ScriptReader& reader = luaState->reader();
    if (!LuaConst::zip) {
        reader.SetLooseFolder(LuaConst::luaResDir);
        return;
    }
    reader.LoadBundleSet(*m_opener,
                         {engine::Application::WritableFolder(),
                          engine::Application::StreamingAssetsFolder(), LuaConst::osDir});
}

void LuaClient::OpenLibs() {
    luamods::OpenLibs(luaState->L(), LuaConst::openLuaSocket);
}

void LuaClient::Bind() {
    auto start = std::chrono::steady_clock::now();
    lua_State* L = luaState->L();
    luahost::RegisterEngineTypes(L);
    tween::RegisterTweenLua(L);
    uikit::RegisterUikitLua(L);
    skeleton::RegisterSkeletonLua(L);
    RegisterLuaConst(L);
    RegisterAssetManager(L);
    RegisterByteBuffer(L);
    RegisterNetworkManager(L);
    RegisterHttpUtil(L);
    RegisterUtil(L);
    RegisterUILuaBehaviour(L);
    RegisterUIManager(L);
    RegisterGameObjectUtil(L);
    RegisterExternalInterface(L);
    native::RegisterDesktopActivityLua(L);
    RegisterUtilAnalytics(L);
    RegisterUtilChannel(L);
    RegisterCsjAdManager(L);
    sdk::RegisterSdkLua(L);
    RegisterAudioManager(L);
    RegisterVideoPlayerView(L);
    RegisterDragInputLua(L);
    RegisterLogCat(L);
    scroller::RegisterScrollerLua(L);
    RegisterController(L);
    RegisterTweenComponentsLua(L);
    RegisterVisualEffectsLua(L);
    // Each later part's Register function joins this list as the part is built.
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    // The time is in seconds with a fraction, so 50 ms is logged as 0.05. The script routines
    // installed below are not counted.
    Log::Info(FormatComposite("Register lua type cost time: {0}", seconds.count()));
    // The delegate factory needs no set-up: script functions convert to callbacks wherever a
    // bound operation takes one (platform/luahost/delegate.h).
    luahost::InstallScriptRoutines(*luaState, this);
}

void LuaClient::LoadLuaFiles() {
    OnLoadFinished();
}

void LuaClient::OnLoadFinished() {
    // The state ran the host's base scripts when it was created.
    StartLooper();
    StartMain();
}

void LuaClient::StartLooper() {
    loop = gameObject()->AddComponent<luahost::LuaLooper>(*luaState);
}

void LuaClient::StartMain() {
    luaState->DoFile("main.lua");
    // Looked up after main.lua has run, so a function it defines is found, and before Main, so a
    // later redefinition by Main is not picked up. The handle is kept for OnSceneLoaded until
    // Destroy.
    levelLoaded = luaState->GetFunction("OnLevelWasLoaded");
    CallMain();
}

void LuaClient::CallMain() {
    Log::Info("startGame ");
    std::shared_ptr<luahost::LuaFunction> main = luaState->GetFunction("Main", false);
    // A script without Main counts as a failed start: the error travels through Init to Awake,
    // which reports it.
    if (!main) throw LuaError("Lua function Main not exists", "");
    main->Call();
    main->Dispose();
}

void LuaClient::CallLuaFunc(std::string_view name, std::span<const luahost::LuaValue> objs) {
    luahost::LuaState* state = GetMainState();
    if (!state) {
        Log::Warning("Lua function " + std::string(name) + " not called: no script host");
        return;
    }
    state->CallFunction(name, objs);
}

luahost::LuaState* LuaClient::GetMainState() {
    LuaClient* client = Instance.Get();
    return client ? client->luaState.get() : nullptr;
}

void LuaClient::OnApplicationPause(bool paused) {
    Log::Info(std::string("OnApplicationPause ") + (paused ? "True" : "False"));
    // Resuming is logged but sends nothing; the return is reported by OnApplicationFocus. Losing
    // focus sends OnApplicationBackground too, so when both events arrive the script gets it twice
    // and must bear that.
    if (bInited && paused) CallLuaFunc("OnApplicationBackground");
}

void LuaClient::OnApplicationFocus(bool focused) {
    Log::Info(std::string("OnApplicationFocus ") + (focused ? "True" : "False"));
    if (bInited) CallLuaFunc(focused ? "OnApplicationForeground" : "OnApplicationBackground");
}

void LuaClient::OnApplicationQuit() {
    Log::Info("OnApplicationQuit ");
    Destroy();
}

void LuaClient::OnDestroy() {
    Destroy();
}

void LuaClient::OnSceneLoaded(engine::Scene& scene) {
    if (luahost::IsLive(levelLoaded)) {
        try {
            // An error in the script's handler is reported here and does not reach the scene
            // manager.
            levelLoaded->Call(scene.buildIndex());
        } catch (const LuaError& e) {
            luahost::ReportLuaError(e);
        }
    }
    // The host keeps no delegate map to refresh: callbacks hold their own function references.
}

void LuaClient::Destroy() {
    // OnApplicationQuit and OnDestroy both come here. The state is moved out below, so the second
    // call finds luaState null and stops.
    if (!luaState) return;
    // The listener captured this client, so it has to go before the client does.
    engine::SceneManager::RemoveSceneLoadedListener(m_sceneListener);
    m_sceneListener = 0;
    // Runs while luaState is still in place, so the script's quit function can still call back
    // through GetMainState. Its error is reported and the shut-down goes on.
    if (auto quit = luaState->GetFunction("OnApplicationQuit", false)) {
        try {
            quit->Call();
        } catch (const LuaError& e) {
            luahost::ReportLuaError(e);
        }
        quit->Dispose();
    }
    if (luahost::IsLive(profiler)) {
        if (auto stop = profiler->GetFunction("Stop")) {
            try {
                stop->Call();
            } catch (const LuaError& e) {
                luahost::ReportLuaError(e);
            }
        }
        profiler->Dispose();
    }
    profiler.reset();
    // From here luaState is null, so a nested Destroy stops at once and GetMainState finds no
    // state in this client, while the local handle keeps the Lua state alive for the releases that
    // follow.
    std::unique_ptr<luahost::LuaState> state = std::move(luaState);
    // The function handle and the looper depend on the state, so they are let go before
    // state.reset() ends it.
    if (levelLoaded) levelLoaded->Dispose();
    levelLoaded.reset();
    if (luahost::LuaLooper* looper = loop.Get()) engine::Engine::Destroy(looper);
    loop.Reset();
    bInited = false;
    state.reset();
    // Another client may have taken Instance over in its own Awake, and that one must stay.
    if (Instance.Get() == this) Instance.Reset();
}

}  // namespace keel::shell
