// Channel login and payment from a real Lua script through the desktop channel simulator: the
// requests the SDK receives and the results the script's OnExternalMessage gets.
#include <gtest/gtest.h>

#include "platform/sdk/desktop_channel.h"
#include "platform/sdk/sdk_call_log.h"
#include "shell/services/desktop_sdks.h"
#include "shell/services/quick_sdk_listen.h"
#include "shell/services/util_channel.h"
#include "tests/shell/script/lua_client_fixture.h"

using namespace keel;
using Json = nlohmann::ordered_json;

namespace {

// main.lua keeps the method_params of every QuickSDKCallBack message in `got`.
const char* MAIN = R"(
    local cjson = require("cjson")
    got = {}
    function Main() end
    function OnExternalMessage(text)
        local m = cjson.decode(text)
        assert(m.method_name == "QuickSDKCallBack", text)
        got[#got + 1] = m.method_params
    end
)";

// Drives channel requests from a real script and compares the answers that script gets back. The
// constructor puts a fresh channel and a listener in place. StartHost then starts the client with
// MAIN, and Answers runs Lua, steps one frame and reads the global `got` that OnExternalMessage
// filled. The channel and the call log are shared static state, so they are reset around each
// test. Settings that should apply from the start go in before StartHost.
class Channel : public keel::testing::LuaClientTest {
protected:
    Channel() {
        // Drops the channel an earlier test may have configured, since outcomes such as a failed
        // login are kept in it. Current() still yields a DesktopChannel afterwards, which
        // simulator() relies on.
        sdk::ChannelSdk::SetCurrent(nullptr);
        engine::GameObject::Create("Boot")->AddComponent<shell::QuickSdkListen>();
        // Cleared last, so nothing recorded during setup can appear in the exact call lists the
        // tests compare.
        sdk::SdkCallLog::Clear();
    }
    ~Channel() override { sdk::ChannelSdk::SetCurrent(nullptr); }
    // Has to return void, because ASSERT_TRUE does a plain return on failure. The script set is
    // written before the client that loads it is added.
    void StartHost() {
        WriteScriptSet(builtIn(), {{"main.lua", MAIN}});
        ASSERT_TRUE(AddClient()->bInited);
    }
    // Looks the channel up on each call, so it follows a replaced one. The reference cast throws
    // std::bad_cast if the current channel is of another type.
    sdk::DesktopChannel& simulator() {
        return dynamic_cast<sdk::DesktopChannel&>(sdk::ChannelSdk::Current());
    }
    // Runs code, steps a frame for the SDK's answers, and returns what the script got since.
    std::vector<std::string> Answers(const std::string& code) {
        // `got` is emptied in the same chunk, ahead of the code, so messages from earlier steps
        // are not counted. Run returns the script error, and empty text means success.
        EXPECT_EQ(Run("got = {}; " + code), "");
        eng().Tick();
        // Each entry is the JSON text the script received, not a parsed object, so the tests also
        // pin the key order and the quoting of the states.
        return Global<std::vector<std::string>>("got");
    }
};

}  // namespace

// The token number follows the successful results through the whole test: the first login gives 1,
// the failed one uses no number, the switched login gives 2 and the direct switch 3. The uid stays
// the same throughout.
TEST_F(Channel, LoginResultsCarryTokenAndUidAlwaysAndMaskTheTokenInTheLog) {
    StartHost();
    EXPECT_EQ(
        Answers(R"(Util.quickSDKOper("login", "", ""))"),
        std::vector<std::string>{
            R"({"operType":"login","state":"1","token":"desktop-token-1","uid":"desktop-uid-1"})"});
    EXPECT_TRUE(Logged("====================).quickSDKOper()=========login"));
    EXPECT_TRUE(Logged("==================onLoginSuccess==============="));
    // method_params is JSON text inside a JSON message, hence the escaped quotes. The script
    // received the real token just above, so the masking applies to the log line and not to the
    // delivered message.
    EXPECT_TRUE(Logged(
        R"(ExternalInterface---OnSdkMessage: {"method_name":"QuickSDKCallBack","method_params":"{\"operType\":\"login\",\"state\":\"1\",\"token\":\"***\",\"uid\":\"desktop-uid-1\"}"})"));
    for (auto& [type, line] : logs)
        EXPECT_EQ(line.find("desktop-token-1"), std::string::npos) << line;

    // Sets the outcome from C++. The next step does the same from Lua with SetLogin, and both act
    // on the current channel.
    simulator().SetLoginOutcome(sdk::ChannelLoginOutcome::Failed);
    EXPECT_EQ(Answers(R"(Util.quickSDKOper("login", "", ""))"),
              std::vector<std::string>{R"({"operType":"login","state":"0","token":"","uid":""})"});
    EXPECT_TRUE(Logged("==================onLoginFailed==============="));
    // The script asks for "login" but is answered with "switchAccount", so a script can't assume
    // that the answer's operType equals the operation it requested.
    EXPECT_EQ(
        Answers(R"(Sdk.DesktopChannel.SetLogin("switched"); Util.quickSDKOper("login", "", ""))"),
        std::vector<std::string>{
            R"({"operType":"switchAccount","state":"1","token":"desktop-token-2","uid":"desktop-uid-1"})"});
    // No quickSDKOper request precedes this message: a switch started on the SDK's side reaches
    // the script by the same callback.
    EXPECT_EQ(
        Answers("Sdk.DesktopChannel.SwitchAccount()"),
        std::vector<std::string>{
            R"({"operType":"switchAccount","state":"1","token":"desktop-token-3","uid":"desktop-uid-1"})"});
    EXPECT_TRUE(Logged("==================onSwitchAccountSuccess==============="));
}

TEST_F(Channel, InitLogoutAndPayResultsAreTextStates) {
    StartHost();
    EXPECT_EQ(Answers(R"(Util.quickSDKOper("init", "", ""))"),
              std::vector<std::string>{R"({"operType":"init","state":"1"})"});
    EXPECT_TRUE(Logged("==================onInitSuccess==============="));
    // A failed init is state "-1", while a failed login is "0", so the two can't share one failure
    // check.
    EXPECT_EQ(Answers(R"(Sdk.DesktopChannel.SetInit("failed"); Util.quickSDKOper("init", "", ""))"),
              std::vector<std::string>{R"({"operType":"init","state":"-1"})"});
    EXPECT_TRUE(Logged(
        "==================onInitFailed===============code -1: init refused (desktop simulator)"));
    // A refused SDK logs nobody in, whatever the login outcome, until an init succeeds.
    EXPECT_EQ(Answers(R"(Util.quickSDKOper("login", "", ""))"),
              std::vector<std::string>{R"({"operType":"login","state":"0","token":"","uid":""})"});
    // Both requests are made before the frame is stepped, and their answers arrive together in
    // request order. The token is still number 1, so the refused login used none. The expected
    // vector is in parentheses because the preprocessor would split the macro's arguments at the
    // comma between its elements.
    EXPECT_EQ(Answers(R"(Sdk.DesktopChannel.SetInit("ok"); Util.quickSDKOper("init", "", "");
                         Util.quickSDKOper("login", "", ""))"),
              (std::vector<std::string>{
                  R"({"operType":"init","state":"1"})",
                  R"({"operType":"login","state":"1","token":"desktop-token-1","uid":"desktop-uid-1"})"}));
    EXPECT_EQ(Answers(R"(Util.quickSDKOper("logout", "", ""))"),
              std::vector<std::string>{R"({"operType":"logout","state":"1"})"});
    struct Case {
        const char* outcome;
        const char* state;
    };
    // Pay separates a cancelled payment from a failed one: "cancelled" must give
    // {"operType":"pay","state":"2"} and "failed" state "3". The answer holds the operation and
    // state alone, without the order's cpOrderID.
    for (Case c : {Case{"ok", "1"}, Case{"cancelled", "2"}, Case{"failed", "3"}}) {
        EXPECT_EQ(Answers(std::string("Sdk.DesktopChannel.SetPay('") + c.outcome +
                          R"('); Util.quickSDKOper("pay", '{"cpOrderID":"o-1"}', "{}"))"),
                  std::vector<std::string>{std::string(R"({"operType":"pay","state":")") + c.state +
                                           "\"}"})
            << c.outcome;
    }
}

TEST_F(Channel, RoleReportsAreOneOperationAndPayMapsOrderAndRole) {
    StartHost();
    // "vipLevel" is a text even though it looks like a number. The key "unknown" must be accepted
    // without a script error.
    const std::string role =
        R"({"serverName":"S1","gameRoleID":"r-9","vipLevel":"3","unknown":"ignored"})";
    // The three operation names lead to the same SDK operation, so the calls can't be told apart
    // in the log. The third argument may be nil here, as a role report takes its JSON from the
    // second.
    for (const char* oper : {"updateRole", "createRole", "enterGame"})
        EXPECT_EQ(Run(std::string("Util.quickSDKOper('") + oper + "', '" + role + "', nil)"), "")
            << oper;
    std::vector<sdk::SdkCall> calls = sdk::SdkCallLog::All();
    // An assertion rather than an expectation, because calls[0] is indexed below and would be out
    // of range in an empty list.
    ASSERT_EQ(calls.size(), 3u);
    for (const sdk::SdkCall& c : calls) {
        EXPECT_EQ(c.operation, "ReportRole");
        // Comparing each call with the first lets the field checks after the loop stand for all
        // three.
        EXPECT_EQ(c.args, calls[0].args);
    }
    EXPECT_EQ(calls[0].args["serverName"], "S1");
    EXPECT_EQ(calls[0].args["vipLevel"], "3");
    // The role gave no partyName, and the SDK gets empty text for it. An absent key would fail
    // here, since reading it yields null, which differs from "".
    EXPECT_EQ(calls[0].args["partyName"], "");

    sdk::SdkCallLog::Clear();
    EXPECT_EQ(
        Run(R"(Util.quickSDKOper("pay", '{"price": 6.0, "count": 1, "goodsName": "60 gems"}', "{}"))"),
        "");
    calls = sdk::SdkCallLog::All();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args["order"]["price"], 6.0);
    EXPECT_EQ(calls[0].args["order"]["count"], 1);
    // The order left "amount" out, so it arrives as zero; missing numbers get a default just as
    // missing texts do.
    EXPECT_EQ(calls[0].args["order"]["amount"], 0.0);
    EXPECT_EQ(calls[0].args["order"]["goodsName"], "60 gems");
    // The role passed was "{}", so its fields reach the SDK as empty texts.
    for (auto& [key, value] : calls[0].args["role"].items()) EXPECT_EQ(value, "") << key;
}

TEST_F(Channel, BadRequestsAreScriptErrorsWithoutAnSdkCall) {
    StartHost();
    struct Case {
        const char* code;
        const char* error;
    };
    // The cases cover JSON that can't be parsed, JSON that isn't an object, fields of the wrong
    // type, and missing arguments. In the pay case with "nope" the order is valid, so the role too
    // must be parsed before the SDK is called.
    for (Case c : {
             Case{R"(Util.quickSDKOper("updateRole", "{broken", nil))",
                  "quickSDKOper: the role JSON is malformed: line 1"},
             Case{R"(Util.quickSDKOper("updateRole", "[1]", nil))",
                  "quickSDKOper: the role JSON is not an object"},
             Case{R"(Util.quickSDKOper("updateRole", '{"vipLevel": 3}', nil))",
                  "quickSDKOper: \"vipLevel\" must be a text"},
             Case{R"(Util.quickSDKOper("createRole", nil, nil))", "quickSDKOper: no role JSON"},
             Case{R"(Util.quickSDKOper("pay", '{"price": "six"}', "{}"))",
                  "quickSDKOper: \"price\" must be a number"},
             Case{R"(Util.quickSDKOper("pay", '{"count": 1.5}', "{}"))",
                  "quickSDKOper: \"count\" must be a whole number"},
             Case{R"(Util.quickSDKOper("pay", '{"count": 1}', "nope"))",
                  "quickSDKOper: the role JSON is malformed"},
             Case{R"(Util.quickSDKOper(nil, "", ""))", "bad argument #1"},
         }) {
        SCOPED_TRACE(c.code);
        const std::string error = Run(c.code);
        // The expected text need only occur somewhere in the error, so a script position in front
        // or parser details behind it don't matter.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // The log isn't cleared between the cases, so this one check after the loop covers them all.
    EXPECT_TRUE(sdk::SdkCallLog::All().empty());
    // Not a request: only the log line.
    EXPECT_EQ(Run(R"(Util.quickSDKOper("Login", "", ""))"), "");
    // Operation names are case-sensitive: "Login" matches no request, yet it raises no error and
    // is still logged.
    EXPECT_TRUE(Logged("====================).quickSDKOper()=========Login"));
    EXPECT_TRUE(sdk::SdkCallLog::All().empty());
}

TEST_F(Channel, ExitEndsTheGameThroughTheSdkAndTheDialogIsAskedEachTime) {
    StartHost();
    // A failing Lua assert would surface as a script error through Run inside Answers. The empty
    // list shows that exit sends the script no message.
    EXPECT_EQ(
        Answers(
            R"(assert(Util.checkIsHaveExitDialog() == false); Util.quickSDKOper("exit", "", ""))"),
        std::vector<std::string>{});
    EXPECT_TRUE(engine::Application::QuitRequested());
    // Asking for the dialog is itself a recorded SDK call, so it comes ahead of Exit, and EndGame
    // follows Exit.
    EXPECT_EQ(
        sdk::SdkCallLog::Names(),
        (std::vector<std::string>{"channel.HasExitDialog", "channel.Exit", "channel.EndGame"}));
    // The first query answered false in this same session, so a cached value would fail the assert
    // that follows.
    simulator().SetExitDialog(true);
    EXPECT_EQ(Run("assert(Util.checkIsHaveExitDialog() == true)"), "");
}

TEST_F(Channel, InitResultBeforeTheScriptsIsLoggedAndLost) {
    // Called straight from C++ because StartHost hasn't run and there is no script to make the
    // request.
    shell::UtilChannel::quickSDKOper("init", "", "");
    eng().Tick();
    EXPECT_TRUE(Logged(
        R"(ExternalInterface---OnSdkMessage: {"method_name":"QuickSDKCallBack","method_params":"{\"operType\":\"init\",\"state\":\"1\"}"})"));
    // The result is dropped quietly: the message line above is logged, but no warning mentions the
    // missing OnExternalMessage.
    EXPECT_FALSE(LoggedContaining("OnExternalMessage", engine::LogType::Warning));
    EXPECT_EQ(sdk::SdkCallLog::Names(), std::vector<std::string>{"channel.Init"});
}

TEST_F(Channel, PackageSettingsChooseTheSimulatorsAnswers) {
    shell::PackageSettings settings;
    settings.channelLogin = "failed";
    settings.channelPay = "cancelled";
    settings.channelExitDialog = "true";
    // Runs after the constructor's reset, which would otherwise discard these outcomes, and before
    // the host starts. The settings are texts, including "true" for the dialog, and use the
    // outcome words SetPay takes: "cancelled" gives state "2" below.
    shell::ConfigureDesktopSdks(settings);
    StartHost();
    EXPECT_EQ(Answers(R"(Util.quickSDKOper("login", "", ""))"),
              std::vector<std::string>{R"({"operType":"login","state":"0","token":"","uid":""})"});
    EXPECT_EQ(Answers(R"(Util.quickSDKOper("pay", "{}", "{}"))"),
              std::vector<std::string>{R"({"operType":"pay","state":"2"})"});
    EXPECT_EQ(Run("assert(Util.checkIsHaveExitDialog() == true)"), "");
}
