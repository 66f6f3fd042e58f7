// ClientProxy: the start-up routine.
#include "shell/boot/client_proxy.h"

#include <nlohmann/json.hpp>

#include "platform/engine/application.h"
#include "platform/engine/game_object.h"
#include "platform/engine/json_reader.h"
#include "platform/engine/log.h"
#include "shell/assets/asset_manager.h"
#include "shell/base/fail_if.h"
#include "shell/net/http_util.h"
#include "shell/net/network_manager.h"
#include "shell/script/external_interface.h"
#include "shell/script/lua_client.h"
#include "shell/services/bugly_sdk.h"
#include "shell/services/csj_ad_manager.h"
#include "shell/services/quick_sdk_listen.h"
#include "shell/services/util_analytics.h"
#include "shell/services/util_channel.h"

namespace keel::shell {

using engine::Log;

namespace {

// The update panel can be destroyed while the routine waits; the sequence stops without it.
bool PanelGone(const engine::Handle<UpdateView>& view) {
    KEEL_FAIL_IF(!view, true, "Start-up stopped: the update panel \"UpdatePanel\" was destroyed");
    return false;
}

}  // namespace

void ClientProxy::Start() { StartCoroutine(Init()); }

engine::Routine ClientProxy::Init() {
    // 1. The update panel and the agreement wait.
    engine::GameObject* panel = engine::GameObject::Find("UpdatePanel");
    UpdateView* view = panel ? panel->GetComponent<UpdateView>() : nullptr;
    KEEL_CO_FAIL_IF(!view, "Start-up stopped: no active scene object \"UpdatePanel\" with an UpdateView");
    updateView = view;
    Log::Info("StartLoad updateView: ");
    co_await view->checkXieyi();
    if (PanelGone(updateView)) co_return;

    // 2. SDKs, display, channel configuration, update flow.
    Log::Info("end updateView: ");
    UtilAnalytics::InitAnalytics();
    gameObject()->AddComponent<BuglySDK>();
    engine::Application::SetTargetFrameRate(60);
    engine::Application::SetFullScreen(true);
    engine::Application::SetSleepTimeout(engine::Application::NEVER_SLEEP);

    std::optional<std::string> text = engine::Application::LoadTextResource("channel");
    KEEL_CO_FAIL_IF(!text, "Start-up stopped: the built-in text resource \"channel\" is missing");
    std::string why;
    std::optional<nlohmann::json> config = engine::ReadJson(*text, &why);
    KEEL_CO_FAIL_IF(!config || !config->is_object(),
                    "Start-up stopped: the built-in resource \"channel\" is not a JSON object" +
                        (config ? std::string() : " (" + why + ")"));
    const nlohmann::json& kept = AssetManager::instance()->configStr = std::move(*config);
    auto member = kept.find("channel");
    KEEL_CO_FAIL_IF(member == kept.end() || !member->is_string(),
                    "Start-up stopped: the resource \"channel\" has no text member \"channel\"");
    const std::string channel = member->get<std::string>();
    Log::Info("jsonTest: = " + *text);
    co_await updateView->StartLoad();

    // 3. The resource framework.
    Log::Info("StartLoad end: ");
    co_await AssetManager::instance()->loadAssetBundles();

    // 4. Networking.
    gameObject()->AddComponent<NetworkManager>();
    gameObject()->AddComponent<HttpUtil>();
    co_await engine::WaitForSeconds{0.1f};
    if (PanelGone(updateView)) co_return;

    // 5. Channel SDK, unless a new package must be installed.
    Log::Info("init AssetManager end: ");
    if (updateView->needReDownload) {
        Log::Info("LuaClient end: ");
        co_await engine::WaitForSeconds{0.1f};
        finished = true;
        co_return;
    }
    if (channel == "quick") {
        gameObject()->AddComponent<QuickSdkListen>();
        UtilChannel::quickSDKOper("init", "", "");
    }
    co_await engine::WaitForSeconds{0.1f};

    // 6. Advertising SDK and the scripts; the update panel goes.
    CsjAdManager::instance()->Init();
    startLua();
    if (UpdateView* v = updateView.Get()) v->closeView();
    Log::Info("LuaClient end: ");
    co_await engine::WaitForSeconds{0.1f};
    finished = true;
}

void ClientProxy::startLua() {
    gameObject()->AddComponent<LuaClient>();
    gameObject()->AddComponent<ExternalInterface>();
}

}  // namespace keel::shell
