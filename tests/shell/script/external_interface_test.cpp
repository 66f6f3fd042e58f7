// The native bridge: envelopes to the desktop activity, messages into a real Lua script's
// OnExternalMessage, the log lines and their masking.
#include "shell/script/external_interface.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "platform/native/desktop_activity.h"
#include "shell/script/secret_mask.h"
#include "tests/shell/script/lua_client_fixture.h"

using namespace keel;
using keel::shell::ExternalInterface;
using keel::shell::LuaClient;

namespace {

// main.lua keeps every message it is given in the global list `got`.
const char* RECORDING_MAIN = R"(
    got = {}
    function Main() end
    function OnExternalMessage(text) got[#got + 1] = text end
)";

class Bridge : public keel::testing::LuaClientTest {
protected:
    Bridge() : activity(ExternalInterface::MakeDesktopActivity()) {
        native::SetCurrentActivity(activity);
    }
    ~Bridge() override { native::SetCurrentActivity(nullptr); }
    void StartHost(const char* main = RECORDING_MAIN) {
        WriteScriptSet(builtIn(), {{"main.lua", main}});
        ASSERT_TRUE(AddClient()->bInited);
    }
    std::vector<std::string> Got() { return Global<std::vector<std::string>>("got"); }
    std::shared_ptr<native::DesktopActivity> activity;
};

}  // namespace

TEST_F(Bridge, CallMethodSendsTheTwoKeyEnvelopeToOnGameMessage) {
    StartHost();
    EXPECT_EQ(Run(R"(ExternalInterface.instance:CallMethod("login", ""))"), "");
    ASSERT_EQ(activity->calls().size(), 1u);
    EXPECT_EQ(activity->calls()[0].method, "OnGameMessage");
    EXPECT_EQ(activity->calls()[0].text, R"({"method_name":"login","method_params":""})");
    EXPECT_TRUE(Logged("ExternalInterface methodName: login param: "));
    EXPECT_TRUE(Logged(
        R"(ExtraInterfaceAndroidImpl CallNativeMethod methodName: OnGameMessage param: {"method_name":"login","method_params":""})"));
}

TEST_F(Bridge, CallReturnMethodEscapesJsonParamsAndReturnsTheActivityText) {
    activity->SetHandler("CallNativeInterface", [](const std::string& envelope) {
        nlohmann::json outer = nlohmann::json::parse(envelope);
        nlohmann::json inner = nlohmann::json::parse(outer["method_params"].get<std::string>());
        return std::optional<std::string>(outer["method_name"].get<std::string>() + ":" +
                                          inner["level"].dump());
    });
    StartHost();
    EXPECT_EQ(Run(R"(
        answer = ExternalInterface.instance:CallReturnMethod("getLevel", '{"level":3}')
        assert(answer == "getLevel:3", answer)
    )"),
              "");
    EXPECT_EQ(activity->calls()[0].text,
              R"({"method_name":"getLevel","method_params":"{\"level\":3}"})");
    EXPECT_TRUE(Logged(R"(CallNativeReturnMethod methodName: getLevel param: {"level":3})"));
    EXPECT_TRUE(Logged(
        R"(ExtraInterfaceAndroidImpl CallNativeReturnMethod methodName: CallNativeInterface param: {"method_name":"getLevel","method_params":"{\"level\":3}"})"));
    // A null result is nil; the plain forms pass the text as it is.
    EXPECT_EQ(Run(R"(
        activity = Native.DesktopActivity
        activity.SetAnswer("getNothing", nil)
        assert(ExternalInterface.instance:CallNativeReturnMethod("getNothing", "x") == nil)
        activity.SetHandler("shout", function(t) return t:upper() end)
        assert(ExternalInterface.instance:CallNativeReturnMethod("shout", "abc") == "ABC")
        ExternalInterface.instance:CallNativeMethod("OnGameMessage", "raw text")
        local calls = activity.Calls()
        assert(calls[#calls].method == "OnGameMessage" and calls[#calls].text == "raw text")
        assert(calls[#calls].forText == false and calls[#calls - 1].forText == true)
    )"),
              "");
}

TEST_F(Bridge, NonAsciiIsEscapedInTheEnvelope) {
    EXPECT_EQ(ExternalInterface::Envelope("登录", "é\"\n"),
              R"({"method_name":"\u767b\u5f55","method_params":"\u00e9\"\n"})");
    // Bytes that are not UTF-8 cannot break the envelope.
    EXPECT_EQ(ExternalInterface::Envelope("x", "\xff"),
              R"({"method_name":"x","method_params":"\ufffd"})");
}

TEST_F(Bridge, ActivityFailuresAreScriptErrors) {
    StartHost();
    EXPECT_EQ(Run(R"(ExternalInterface.instance:CallNativeMethod("noSuchMethod", ""))"),
              "test:1: the activity has no method noSuchMethod");
    EXPECT_EQ(Run(R"(
        Native.DesktopActivity.SetHandler("fails", function(t) error("glue broke") end)
        ExternalInterface.instance:CallNativeReturnMethod("fails", "")
    )"),
              "test:3: activity method fails failed: test:2: glue broke");
    native::SetCurrentActivity(nullptr);
    EXPECT_EQ(Run(R"(ExternalInterface.instance:CallMethod("login", ""))"),
              "test:1: no activity is running");
    EXPECT_EQ(Run(R"(Native.DesktopActivity.Send("x"))"),
              "test:1: the running activity is not the desktop activity");
}

TEST_F(Bridge, MessagesFromTheActivityReachTheScriptUnchangedAndInOrder) {
    StartHost();
    ExternalInterface::instance();  // the object the activity addresses
    const std::string ad = R"({"method_name":"AdsCallBack","method_params":"{\"code\":\"0\"}"})";
    activity->SetAnswer("OnGameMessage", {std::nullopt, {ad, "not json at all"}});
    EXPECT_EQ(Run(R"(ExternalInterface.instance:CallMethod("showAd", ""))"), "");
    EXPECT_TRUE(Got().empty());
    std::thread sdk(
        [] { native::SendToSceneObject("ExternalInterface", "OnSdkMessage", "from a thread"); });
    sdk.join();
    eng().Tick();
    EXPECT_EQ(Got(), (std::vector<std::string>{ad, "not json at all", "from a thread"}));
    EXPECT_TRUE(Logged("ExternalInterface---OnSdkMessage: " + ad));
    // The bridge on the boot object forwards the same way.
    auto* onBoot = engine::GameObject::Find("ClientProxy")->AddComponent<ExternalInterface>();
    onBoot->OnSdkMessage("via boot");
    EXPECT_EQ(Got().back(), "via boot");
}

TEST_F(Bridge, MessageBeforeTheScriptsWritesOneLineAndCallsNothing) {
    ExternalInterface::instance()->OnSdkMessage("{\"early\":1}");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].second, "ExternalInterface---OnSdkMessage: {\"early\":1}");
}

TEST_F(Bridge, InstanceIsMadeOnceOnAPersistentObject) {
    ExternalInterface* first = ExternalInterface::instance();
    EXPECT_EQ(ExternalInterface::instance(), first);
    int objects = 0;
    for (auto& root : eng().persistentScene().roots())
        objects += root->name() == "ExternalInterface";
    EXPECT_EQ(objects, 1);
    EXPECT_EQ(first->gameObject()->scene(), &eng().persistentScene());
}

TEST_F(Bridge, ScriptErrorInOnExternalMessage) {
    StartHost(R"(
        function Main() end
        function OnExternalMessage(text) error("script broke on " .. text) end
    )");
    // Called directly, the error goes up to the caller...
    EXPECT_EQ(Run(R"(ExternalInterface.instance:OnSdkMessage("m1"))"),
              "test:1: main.lua:3: script broke on m1");
    // ...delivered by the activity, it is logged and loses that message only.
    native::SendToSceneObject("ExternalInterface", "OnSdkMessage", "m2");
    eng().Tick();
    EXPECT_TRUE(LoggedContaining("main.lua:3: script broke on m2", engine::LogType::Error));
}

TEST_F(Bridge, SecretsAreMaskedInLogLinesOnly) {
    StartHost();
    ExternalInterface::instance();
    const std::string login =
        R"({"method_name":"QuickSDKCallBack","method_params":"{\"operType\":\"login\",\"state\":\"1\",\"token\":\"tk-9f3a\",\"uid\":\"42\"}"})";
    native::SendToSceneObject("ExternalInterface", "OnSdkMessage", login);
    eng().Tick();
    EXPECT_EQ(Got(), std::vector<std::string>{login});  // the script gets the real token
    EXPECT_TRUE(Logged(
        R"(ExternalInterface---OnSdkMessage: {"method_name":"QuickSDKCallBack","method_params":"{\"operType\":\"login\",\"state\":\"1\",\"token\":\"***\",\"uid\":\"42\"}"})"));
    EXPECT_EQ(
        Run(R"(ExternalInterface.instance:CallMethod("bindPhone", '{"phone":"1","password":"hunter2"}'))"),
        "");
    EXPECT_EQ(
        activity->calls().back().text,
        R"({"method_name":"bindPhone","method_params":"{\"phone\":\"1\",\"password\":\"hunter2\"}"})");
    for (auto& [type, line] : logs) EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    for (auto& [type, line] : logs) EXPECT_EQ(line.find("tk-9f3a"), std::string::npos) << line;
}

TEST(SecretMask, MasksSecretMembersAtAnyDepthAndLeavesTheRest) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (Case c : {
             Case{R"({"uid":"7","token":"abc"})", R"({"uid":"7","token":"***"})"},
             Case{R"({"b":1,"a":{"AccessToken":"x","list":[{"pwd":"p"}]}})",
                  R"({"b":1,"a":{"AccessToken":"***","list":[{"pwd":"***"}]}})"},
             Case{R"({"sign":"s","apiKey":"k","sessionId":"i","clientSecret":"c"})",
                  R"({"sign":"***","apiKey":"***","sessionId":"***","clientSecret":"***"})"},
             Case{R"({"token":""  ,  "x": 1})",
                  R"({"token":""  ,  "x": 1})"},  // nothing to hide: as given
             Case{R"({"signal":"s","tokenless":1})", R"({"signal":"s","tokenless":"***"})"},
             Case{"token=abc", "token=abc"},  // not JSON: as given
             Case{R"("just a string")", R"("just a string")"},
             Case{R"({"p":"{\"token\":\"t\"}","q":"{not json"})",
                  R"({"p":"{\"token\":\"***\"}","q":"{not json"})"},
         }) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(shell::MaskSecrets(c.in), c.out);
    }
}
