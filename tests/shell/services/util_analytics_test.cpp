// Util's analytics wrappers from a real Lua script, and BuglySDK's start, through the desktop
// SDK simulators and their call log.
#include "shell/services/util_analytics.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/sdk/crash_reporter.h"
#include "platform/sdk/desktop_crash_reporter.h"
#include "platform/sdk/sdk_call_log.h"
#include "shell/base/package_settings.h"
#include "shell/services/bugly_sdk.h"
#include "tests/shell/script/lua_client_fixture.h"

using namespace keel;
using Json = nlohmann::ordered_json;

namespace {

// Runs the analytics wrappers from Lua and checks what reached the simulated SDK through the
// shared call log. The constructor starts a client with an empty Main, so that Util can be called,
// and then clears the log, so a test sees just its own calls. Run executes a script line, LastArgs
// reads the newest call's arguments, and Names gives the order of everything since the clear.
class Analytics : public keel::testing::LuaClientTest {
protected:
    Analytics() {
        WriteScriptSet(builtIn(), {{"main.lua", "function Main() end"}});
        AddClient();
        sdk::SdkCallLog::Clear();
    }
    // Keeps the list in m_calls so that the returned reference outlives this method; the next
    // LastArgs call invalidates it. At least one call must have been logged, as back() on an empty
    // vector is undefined.
    const Json& LastArgs() {
        m_calls = sdk::SdkCallLog::All();
        return m_calls.back().args;
    }

private:
    std::vector<sdk::SdkCall> m_calls;
};

}  // namespace

TEST_F(Analytics, WrappersSendTheirEventsWithTheFixedValues) {
    EXPECT_EQ(Run(R"(Util.onTalkingDataDopay("player7", "order-1", 600))"), "");
    // The script supplies the first three values, and the wrapper adds the other four itself.
    EXPECT_EQ(LastArgs(), (Json{{"profileId", "player7"},
                                {"orderId", "order-1"},
                                {"amount", 600},
                                {"currencyType", "CNY"},
                                {"paymentType", "pay"},
                                {"itemId", ""},
                                {"itemCount", 1}}));
    // LastArgs sees the second call alone. The login comes first so that an account has already
    // been given when the level event is sent with an empty profileId.
    EXPECT_EQ(Run(R"(Util.onTalkingDataLogin("acc-1"); Util.onTalkingDataLevelPass("lv-3"))"), "");
    EXPECT_EQ(LastArgs(), (Json{{"profileId", ""}, {"levelId", "lv-3"}}));  // never the account
    EXPECT_EQ(Run(R"(Util.onTalkingDataRegister("acc-2"))"), "");
    EXPECT_EQ(LastArgs(), (Json{{"profileId", "acc-2"},
                                {"profile", {{"name", ""}, {"type", 0}}},
                                {"invitationCode", ""}}));
    EXPECT_EQ(
        Run(R"(Util.onTalkingDataGuideInfo("g-9"); Util.onTalkingDataPageBegin("Shop"); Util.onTalkingDataPageEnd("Shop"))"),
        "");
    // The log isn't cleared within this test, so the list spans all the Run calls above in order.
    EXPECT_EQ(sdk::SdkCallLog::Names(),
              (std::vector<std::string>{"analytics.Pay", "analytics.Login", "analytics.LevelPass",
                                        "analytics.Register", "analytics.GuideFinished",
                                        "analytics.PageBegin", "analytics.PageEnd"}));
    // The simulator also writes one line per call to a file: 1 payment, 2 from login and level, 1
    // registration and 3 from guide and pages make 7.
    std::ifstream lines(writable() / "analytics.jsonl");
    int count = 0;
    for (std::string line; std::getline(lines, line);) ++count;
    EXPECT_EQ(count, 7);
}

TEST_F(Analytics, AntiAddictionEntriesDoNothing) {
    // Both entries must exist and accept these arguments, or Run would return an error; the empty
    // log then shows that they reach no SDK.
    EXPECT_EQ(Run(R"(Util.initAntiAddiction(); Util.openAntiAddiction("any uid at all"))"), "");
    EXPECT_TRUE(sdk::SdkCallLog::All().empty());
    EXPECT_NE(Run(R"(Util.onTalkingDataDopay("n", "o", "lots"))"), "");  // the amount is a number
}

TEST_F(Analytics, InitUsesThePackageIdentifierAndBuglyStartsReporting) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // Reload reads it.
    std::ofstream(builtIn().parent_path() / "settings.json")
        << R"({"analyticsAppId": "0123456789ABCDEF0123456789ABCDEF", "crashReportAppId": "a1b2c3d4e5"})";
    shell::PackageSettings::Reload();
    shell::UtilAnalytics::InitAnalytics();
    // A call's operation has no service prefix; Names() adds it, giving "analytics.Init".
    EXPECT_EQ(std::string(sdk::SdkCallLog::All()[0].operation), "Init");
    engine::GameObject::Create("Boot")->AddComponent<shell::BuglySDK>();
    EXPECT_EQ(sdk::SdkCallLog::Names(),
              std::vector<std::string>{"analytics.Init"});  // not before it starts
    // Adding the component made no crash call; its start comes with this first frame.
    eng().Tick();
    EXPECT_EQ(sdk::SdkCallLog::Names(),
              (std::vector<std::string>{"analytics.Init", "crash.Init", "crash.SetDebugMode",
                                        "crash.CatchUncaught"}));
    // Index 0 is the analytics Init, so the crash reporter's calls begin at 1.
    EXPECT_EQ(sdk::SdkCallLog::All()[1].args["appId"], "a1b2c3d4e5");
    EXPECT_EQ(sdk::SdkCallLog::All()[2].args["on"], false);
    auto& reporter = dynamic_cast<sdk::DesktopCrashReporter&>(sdk::CrashReporter::Current());
    EXPECT_EQ(reporter.folder(), (writable() / "crashreports").string());
    // The reporter is static and its folder lies in this test's writable directory, so it is
    // dropped before another test could use it.
    sdk::CrashReporter::SetCurrent(nullptr);
    shell::PackageSettings::Reload();
}
