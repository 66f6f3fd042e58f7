// The start-up routine: log lines and their frames, waits, branches and failures.
#include "shell/boot/client_proxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/engine/preferences.h"
#include "shell/assets/asset_manager.h"
#include "shell/base/package_settings.h"
#include "shell/boot/boot_scene.h"
#include "platform/sdk/crash_reporter.h"
#include "platform/sdk/sdk_call_log.h"
#include "shell/net/http_util.h"
#include "shell/net/network_manager.h"
#include "shell/resource/object_manager.h"
#include "shell/resource/r_framework.h"
#include "shell/script/external_interface.h"
#include "shell/script/lua_client.h"
#include "tests/platform/engine/engine_fixture.h"

using namespace keel;
using namespace keel::shell;
using engine::GameObject;

namespace {

const std::vector<std::string> BOOT_LINES = {"StartLoad updateView: ", "end updateView: ",
                                             "StartLoad end: ", "init AssetManager end: ",
                                             "LuaClient end: "};

class Boot : public keel::testing::EngineTest {
protected:
    Boot() : EngineTest(0.02) {
        m_dir = std::filesystem::temp_directory_path() /
                ("keel_boot_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir / "resources");
        // A package whose set is also the server's, so the update flow copies it and ends.
        std::filesystem::create_directories(m_dir / "assets");
        std::ofstream(m_dir / "assets" / "version.txt") << "1.0";
        std::ofstream(m_dir / "assets" / "files.txt") << "";
        std::ofstream(m_dir / "settings.json")
            << R"({"analyticsAppId": "0123456789ABCDEF0123456789ABCDEF", "crashReportAppId": "0123456789", "updateUrl": "file://)" << (m_dir / "assets").string()
            << R"(/"})";
        engine::Application::SetPackageFolder(m_dir.string());
        engine::Application::SetWritableFolder((m_dir / "data").string());
        PackageSettings::Reload();
        engine::Preferences::Close();  // values in memory only
        sdk::SdkCallLog::Clear();
    }
    ~Boot() override {
        sdk::CrashReporter::SetCurrent(nullptr);  // its handlers and log listener go with it
        engine::Preferences::Close();
        std::filesystem::remove_all(m_dir);
    }
    void Channel(const std::string& text) {
        std::ofstream(m_dir / "resources" / "channel.json") << text;
    }
    // Frame numbers of the boot lines logged so far, in order.
    std::vector<std::string> BootLines() const {
        std::vector<std::string> out;
        for (auto& [type, text] : logs)
            for (auto& line : BOOT_LINES)
                if (text == line) out.push_back(text);
        return out;
    }
    // Runs n frames of the boot; frames in which the update flow waits for its file reads and
    // writes (real I/O on other threads) do not count.
    void Frames(int n) {
        for (int waited = 0; n > 0 && waited < 20000;) {
            eng().Tick();
            GameObject* panel = GameObject::Find("UpdatePanel");
            UpdateView* view = panel ? panel->GetComponent<UpdateView>() : nullptr;
            if (view && Logged("jsonTest: = " + ChannelText()) && !view->loadEnded) {
                ++waited;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            } else {
                --n;
            }
        }
    }
    std::string ChannelText() const {
        std::ifstream in(m_dir / "resources" / "channel.json");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    ClientProxy* proxy() {
        GameObject* go = GameObject::Find("ClientProxy");
        return go ? go->GetComponent<ClientProxy>() : nullptr;
    }
    // The script host on the boot object (it starts without scripts here and logs that).
    LuaClient* luaClient() {
        return proxy() ? proxy()->gameObject()->GetComponent<LuaClient>() : nullptr;
    }
    // The SDK calls of the boot so far ("crash.Init", "ads.Init", ...), as the simulators
    // recorded them.
    static std::vector<std::string> Trace() { return sdk::SdkCallLog::Names(); }
    bool Traced(const std::string& what) const {
        auto t = Trace();
        return std::find(t.begin(), t.end(), what) != t.end();
    }
    size_t TraceIndex(const std::string& what) const {
        auto t = Trace();
        return std::find(t.begin(), t.end(), what) - t.begin();
    }
    std::filesystem::path m_dir;
};

}  // namespace

TEST_F(Boot, RunsEveryStepInOrderAndClosesThePanel) {
    Channel(R"({"channel": "tap", "outLog": false, "extra": 7})");
    engine::Preferences::SetInt("xieyi", 1);
    BuildBootScene(engine::SceneManager::GetActiveScene());
    Frames(60);
    EXPECT_EQ(BootLines(), BOOT_LINES);
    EXPECT_TRUE(Logged("jsonTest: = {\"channel\": \"tap\", \"outLog\": false, \"extra\": 7}"));
    ASSERT_NE(proxy(), nullptr);
    EXPECT_TRUE(proxy()->finished);
    EXPECT_EQ(AssetManager::instance()->configStr["extra"], 7);
    EXPECT_EQ(GameObject::Find("UpdatePanel"), nullptr);
    EXPECT_EQ(engine::Application::TargetFrameRate(), 60);
    EXPECT_TRUE(engine::Application::FullScreen());
    EXPECT_EQ(engine::Application::SleepTimeout(), engine::Application::NEVER_SLEEP);
    std::vector<std::string> expected = {"analytics.Init", "crash.Init", "crash.SetDebugMode",
                                         "crash.CatchUncaught", "ads.Init"};
    EXPECT_EQ(Trace(), expected);
    auto calls = sdk::SdkCallLog::All();
    EXPECT_EQ(calls[0].args, (nlohmann::ordered_json{{"channelId", ""}, {"custom", ""}}));
    EXPECT_EQ(calls[1].args["appId"], "0123456789");
    EXPECT_EQ(calls[2].args["on"], false);
    EXPECT_NE(proxy()->gameObject()->GetComponent<ExternalInterface>(), nullptr);
    ASSERT_NE(NetworkManager::Instance.Get(), nullptr);
    EXPECT_EQ(NetworkManager::Instance.Get()->gameObject(), proxy()->gameObject());
    ASSERT_NE(HttpUtil::Instance.Get(), nullptr);
    EXPECT_EQ(HttpUtil::Instance.Get()->gameObject(), proxy()->gameObject());
    ASSERT_NE(luaClient(), nullptr);
    EXPECT_EQ(LuaClient::Instance.Get(), luaClient());
    // The resource framework came up on its host with both parents.
    ASSERT_NE(RFramework::Instance(), nullptr);
    EXPECT_EQ(ObjectManager::Instance().RecyclePoolTrs.Get(),
              RFramework::Instance()->transform()->Find("RecyclePoolTrs"));
    EXPECT_TRUE(ObjectManager::Instance().SceneTrs);
}

TEST_F(Boot, AcceptedAgreementStillWaitsOnePause) {
    Channel(R"({"channel": "x"})");
    engine::Preferences::SetInt("xieyi", 1);
    BuildBootScene(engine::SceneManager::GetActiveScene());
    eng().Tick();  // frame 1: the routine starts and logs its first line
    ASSERT_TRUE(Logged("StartLoad updateView: "));
    int frames = 0;
    while (!Logged("end updateView: ") && frames < 100) {
        eng().Tick();
        ++frames;
    }
    // 0.1 s at 0.02 s a frame: five frames, one pause.
    EXPECT_EQ(frames, 5);
}

TEST_F(Boot, PressingAcceptLetsBootGoOnWithinTwoPauses) {
    Channel(R"({"channel": "x"})");
    BuildBootScene(engine::SceneManager::GetActiveScene());
    Frames(50);
    EXPECT_FALSE(Logged("end updateView: "));
    EXPECT_TRUE(Trace().empty());  // no SDK starts before the agreement
    auto* view = GameObject::Find("UpdatePanel")->GetComponent<UpdateView>();
    ASSERT_TRUE(view->xieyiPanel);
    EXPECT_TRUE(view->xieyiPanel->activeSelf());
    view->OnXieyiOk();
    EXPECT_FALSE(view->xieyiPanel->activeSelf());
    EXPECT_EQ(engine::Preferences::GetInt("xieyi"), 1);
    int frames = 0;
    while (!Logged("end updateView: ") && frames < 100) {
        eng().Tick();
        ++frames;
    }
    EXPECT_GE(frames, 5);   // at least 0.1 s
    EXPECT_LE(frames, 10);  // at most 0.2 s
}

TEST_F(Boot, ChannelSdkOnlyForExactlyQuick) {
    struct Case {
        const char* channel;
        bool sdk;
    };
    for (Case c : {Case{"quick", true}, Case{"Quick", false}, Case{"quick ", false},
                   Case{"QUICK", false}, Case{"tap", false}}) {
        SCOPED_TRACE(c.channel);
        sdk::SdkCallLog::Clear();
        Channel(std::string(R"({"channel": ")") + c.channel + "\"}");
        engine::Preferences::SetInt("xieyi", 1);
        BuildBootScene(engine::SceneManager::GetActiveScene());
        Frames(60);
        EXPECT_EQ(Traced("channel.SetListener"), c.sdk);
        EXPECT_EQ(Traced("channel.Init"), c.sdk);
        if (c.sdk) {
            EXPECT_LT(TraceIndex("channel.SetListener"), TraceIndex("channel.Init"));
            EXPECT_LT(TraceIndex("channel.Init"), TraceIndex("ads.Init"));
        }
        EXPECT_NE(luaClient(), nullptr);
        eng().Shutdown();  // the next case boots a fresh scene
    }
}

TEST_F(Boot, RedownloadStopsBeforeSdksAndScripts) {
    Channel(R"({"channel": "quick"})");
    engine::Preferences::SetInt("xieyi", 1);
    BuildBootScene(engine::SceneManager::GetActiveScene());
    GameObject::Find("UpdatePanel")->GetComponent<UpdateView>()->needReDownload = true;
    Frames(60);
    EXPECT_EQ(BootLines(), BOOT_LINES);
    EXPECT_TRUE(proxy()->finished);
    EXPECT_NE(NetworkManager::Instance.Get(), nullptr);
    EXPECT_NE(HttpUtil::Instance.Get(), nullptr);
    EXPECT_TRUE(Traced("analytics.Init"));
    EXPECT_TRUE(Traced("crash.CatchUncaught"));
    for (const char* never : {"ads.Init", "channel.SetListener", "channel.Init"})
        EXPECT_FALSE(Traced(never)) << never;
    EXPECT_EQ(proxy()->gameObject()->GetComponent<ExternalInterface>(), nullptr);
    EXPECT_EQ(luaClient(), nullptr);
    EXPECT_EQ(LuaClient::Instance.Get(), nullptr);
    EXPECT_NE(GameObject::Find("UpdatePanel"), nullptr);
}

TEST_F(Boot, ScriptsAreAddedBeforeThePanelGoes) {
    // Notes, when the panel goes, whether the bridge is already on the boot object.
    struct DestroyProbe : engine::ScriptComponent {
        void OnDestroy() override {
            GameObject* boot = GameObject::Find("ClientProxy");
            const bool bridge = boot && boot->GetComponent<ExternalInterface>();
            sdk::SdkCallLog::Record("test", bridge ? "UpdatePanel destroyed after the bridge" : "UpdatePanel destroyed");
        }
    };
    Channel(R"({"channel": "x"})");
    engine::Preferences::SetInt("xieyi", 1);
    BuildBootScene(engine::SceneManager::GetActiveScene());
    GameObject::Find("UpdatePanel")->AddComponent<DestroyProbe>();
    Frames(60);
    // LuaClient comes before ExternalInterface on the boot object.
    const auto& components = proxy()->gameObject()->components();
    auto at = [&](auto pred) {
        return std::find_if(components.begin(), components.end(), pred) - components.begin();
    };
    ASSERT_NE(luaClient(), nullptr);
    EXPECT_LT(at([](auto& c) { return dynamic_cast<LuaClient*>(c.get()) != nullptr; }),
              at([](auto& c) { return dynamic_cast<ExternalInterface*>(c.get()) != nullptr; }));
    EXPECT_TRUE(Traced("test.UpdatePanel destroyed after the bridge"));
}

TEST_F(Boot, MissingOrMalformedConfigurationStopsTheRoutine) {
    const std::string deepChannel =
        R"({"channel": "quick", "d": )" + std::string(300000, '[') + std::string(300000, ']') + "}";
    struct Case {
        const char* name;
        const char* channel;  // nullptr: no resource at all
        const char* error;
    };
    for (Case c : {Case{"missing", nullptr, "Start-up stopped: the built-in text resource \"channel\" is missing"},
                   Case{"not json", "{channel: quick",
                        "Start-up stopped: the built-in resource \"channel\" is not a JSON object (line 1, column 2: "
                        "syntax error while parsing object key - invalid literal; last read: '{c'; expected string "
                        "literal)"},
                   Case{"array", "[1,2]", "Start-up stopped: the built-in resource \"channel\" is not a JSON object"},
                   Case{"nested too deep", deepChannel.c_str(),
                        "Start-up stopped: the built-in resource \"channel\" is not a JSON object (nested deeper than "
                        "512 levels)"},
                   Case{"no member", R"({"outLog": true})", "Start-up stopped: the resource \"channel\" has no text member \"channel\""},
                   Case{"number", R"({"channel": 5})", "Start-up stopped: the resource \"channel\" has no text member \"channel\""}}) {
        SCOPED_TRACE(c.name);
        logs.clear();
        std::filesystem::remove(m_dir / "resources" / "channel.json");
        if (c.channel) Channel(c.channel);
        engine::Preferences::SetInt("xieyi", 1);
        BuildBootScene(engine::SceneManager::GetActiveScene());
        Frames(60);
        EXPECT_TRUE(Logged(c.error));
        EXPECT_FALSE(Logged("StartLoad end: "));
        eng().Shutdown();
    }
}

TEST_F(Boot, MissingUpdatePanelStopsTheRoutine) {
    Channel(R"({"channel": "x"})");
    BuildBootScene(engine::SceneManager::GetActiveScene());
    engine::Engine::DestroyImmediate(GameObject::Find("UpdatePanel"));
    Frames(10);
    EXPECT_TRUE(Logged("Start-up stopped: no active scene object \"UpdatePanel\" with an UpdateView"));
    EXPECT_FALSE(Logged("StartLoad updateView: "));
}

TEST_F(Boot, PanelDestroyedWhileWaitingStopsTheRoutine) {
    struct Case {
        const char* name;
        const char* destroyAfter;  // the log line after which the panel goes
        const char* neverLogged;
    };
    for (Case c : {Case{"agreement wait", "StartLoad updateView: ", "end updateView: "},
                   Case{"framework and network", "StartLoad end: ", "init AssetManager end: "}}) {
        SCOPED_TRACE(c.name);
        logs.clear();
        sdk::SdkCallLog::Clear();
        Channel(R"({"channel": "x"})");
        engine::Preferences::SetInt("xieyi", 1);
        BuildBootScene(engine::SceneManager::GetActiveScene());
        for (int frames = 0; !Logged(c.destroyAfter) && frames < 100; ++frames) Frames(1);
        ASSERT_TRUE(Logged(c.destroyAfter));
        engine::Engine::Destroy(GameObject::Find("UpdatePanel"));
        Frames(60);
        EXPECT_TRUE(Logged("Start-up stopped: the update panel \"UpdatePanel\" was destroyed"));
        EXPECT_FALSE(Logged(c.neverLogged));
        EXPECT_FALSE(Traced("ads.Init"));
        EXPECT_FALSE(proxy()->finished);
        eng().Shutdown();
    }
}

TEST_F(Boot, SecondFrameworkHostIsReportedAndStaysUnregistered) {
    BuildBootScene(engine::SceneManager::GetActiveScene());
    RFramework* first = RFramework::Instance();
    ASSERT_NE(first, nullptr);
    auto* second = GameObject::Create("Other")->AddComponent<RFramework>();
    EXPECT_TRUE(Logged("Get a second instance of this classRFramework"));
    EXPECT_EQ(RFramework::Instance(), first);
    EXPECT_NE(second, nullptr);
    // The host survives scene changes.
    EXPECT_EQ(first->gameObject()->scene(), &eng().persistentScene());
}
