// Reward-video ads from a real Lua script through the desktop ad simulator: the codes the
// script receives, the log lines, the requests and releases the SDK sees.
#include "shell/services/csj_ad_manager.h"

#include <gtest/gtest.h>

#include "platform/sdk/desktop_ads.h"
#include "platform/sdk/sdk_call_log.h"
#include "shell/services/desktop_sdks.h"
#include "tests/shell/script/lua_client_fixture.h"

using namespace keel;
using keel::shell::CsjAdManager;

namespace {

// Drives CsjAdManager against the simulator, with a main.lua that collects the code of each
// message it receives. Results are read from two sides: Codes joins what the script was told, and
// AdsCalls lists what the SDK was asked, with the number of the ad concerned. The simulator
// answers on a later frame, so a Tick stands between a request and its result. The call log is
// static and holds earlier entries until cleared, so tests clear it before the part they want to
// compare.
class Ads : public keel::testing::LuaClientTest {
protected:
    Ads() {
        sdk::AdSdk::SetCurrent(nullptr);  // a fresh simulator with its default outcomes
        // The parameters are JSON text inside the JSON message, so the script decodes twice.
        // loadedThen is read inside the callback, which records whether an ad was in place at the
        // moment the code arrived.
        WriteScriptSet(builtIn(), {{"main.lua", R"(
            local cjson = require("cjson")
            codes = {}
            function Main() end
            function OnExternalMessage(text)
                local m = cjson.decode(text)
                assert(m.method_name == "AdsCallBack")
                codes[#codes + 1] = cjson.decode(m.method_params).code
                loadedThen = CsjAdManager.instance:getRewardedAddIsLoaded()
            end
        )"}});
        AddClient();
        // Drops what the start of the client may have logged, so that expected call lists begin
        // with the test's own requests.
        sdk::SdkCallLog::Clear();
    }
    // Puts the simulator back, so that outcomes chosen in one test do not carry over to the next.
    ~Ads() override { sdk::AdSdk::SetCurrent(nullptr); }
    sdk::DesktopAds& simulator() { return dynamic_cast<sdk::DesktopAds&>(sdk::AdSdk::Current()); }
    std::string Codes() {
        EXPECT_EQ(Run("result = table.concat(codes, ',')"), "");
        return Global<std::string>("result");
    }
    // Calls with an "ad" argument get its number appended, such as "Show 1". The others appear by
    // operation name alone, such as "LoadRewardAd".
    std::vector<std::string> AdsCalls() {
        std::vector<std::string> out;
        for (const sdk::SdkCall& c : sdk::SdkCallLog::All())
            out.push_back(c.operation + (c.args.contains("ad") ? " " + c.args["ad"].dump() : ""));
        return out;
    }
};

}  // namespace

TEST_F(Ads, LoadedAdShownToTheEndReportsEachStepInOrder) {
    EXPECT_EQ(Run("CsjAdManager.instance:LoadRewardAd(9001, 42)"), "");
    EXPECT_EQ(Codes(), "");  // the SDK answers on a later frame
    eng().Tick();
    EXPECT_EQ(Codes(), "0");
    EXPECT_TRUE(Global<bool>("loadedThen"));  // the ad is in place before the script hears of it
    EXPECT_EQ(Run("CsjAdManager.instance:ShowRewardAd()"), "");
    // A single tick plays the whole ad, so three codes arrive together. The 5 belongs to a full
    // viewing, and a skipped ad gives 6 in its place.
    eng().Tick();
    EXPECT_EQ(Codes(), "0,2,5,4");
    EXPECT_TRUE(Global<bool>("loadedThen"));  // during "4" the ad is still there: it goes after
    EXPECT_FALSE(CsjAdManager::instance()->getRewardedAddIsLoaded());
    for (
        const char* line :
        {"OnRewardVideoAdLoad", "OnRewardVideoCached", "OnRewardVideoCached1111111",
         "rewardVideoAd show", "rewardVideoAd complete", "verify:True amount:1 name:reward",
         R"(OnRewardArrived verify:True rewardType:0 extraInfo:{"rewardName":"reward","rewardAmount":1})",
         "rewardVideoAd close"})
        EXPECT_TRUE(Logged(line)) << line;
    // CreateLoader belongs to the first load only. The list for a second load, in a later test,
    // does not have it.
    EXPECT_EQ(AdsCalls(),
              (std::vector<std::string>{"CreateLoader", "RequestPermission", "LoadRewardAd",
                                        "SetEvents 1", "Show 1", "Release 1"}));
    // Index 2 is the LoadRewardAd entry in the list above. An ordered JSON value keeps its fields
    // in order, so comparing the dump checks their order as well as their values. The numbers 9001
    // and 42 must arrive as text.
    nlohmann::ordered_json request = sdk::SdkCallLog::All()[2].args;
    EXPECT_EQ(
        request.dump(),
        R"({"slotCode":"9001","supportDeepLink":true,"imageWidth":1080,"imageHeight":1920,"userId":"42","mediaExtra":"media_extra","orientation":"vertical","callbackOnMainThread":true})");
}

TEST_F(Ads, CodeZeroIsExactlyTheDocumentedEnvelope) {
    // Replaces the collecting handler of main.lua, so that the message can be compared as raw
    // text, including the escaped quotes of the inner JSON and the code sent as a string.
    EXPECT_EQ(Run(R"(function OnExternalMessage(text) last = text end)"), "");
    CsjAdManager::instance()->LoadRewardAd(1, 2);
    eng().Tick();
    EXPECT_EQ(Global<std::string>("last"),
              R"({"method_name":"AdsCallBack","method_params":"{\"code\":\"0\"}"})");
}

TEST_F(Ads, ShowOutcomesSkipAndPlaybackError) {
    struct Case {
        const char* show;
        const char* codes;
        bool loadedAfter;
    };
    // The two cases run in one client, so the ads are numbered 1 and 2. The skipped ad 1 is gone
    // after its close, and the failed ad 2 stays because no close follows the error.
    for (Case c : {Case{"skip", "0,2,6,4", false}, Case{"error", "0,2,3", true}}) {
        SCOPED_TRACE(c.show);
        // codes is emptied for each case, otherwise the codes of the first would come before those
        // of the second.
        EXPECT_EQ(Run(std::string("codes = {}; Sdk.DesktopAds.SetShow('") + c.show + "')"), "");
        CsjAdManager::instance()->LoadRewardAd(7, 8);
        eng().Tick();
        CsjAdManager::instance()->ShowRewardAd();
        eng().Tick();
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(CsjAdManager::instance()->getRewardedAddIsLoaded(), c.loadedAfter);
    }
    EXPECT_TRUE(LoggedContaining("rewardVideoAd error", engine::LogType::Error));
    EXPECT_TRUE(Logged("rewardVideoAd OnVideoSkip"));
    // After a playback error the ad stays until disposed.
    sdk::SdkCallLog::Clear();
    CsjAdManager::instance()->DisposeAds();
    EXPECT_FALSE(CsjAdManager::instance()->getRewardedAddIsLoaded());
    EXPECT_EQ(AdsCalls(), std::vector<std::string>{"Release 2"});
}

TEST_F(Ads, FailedLoadSendsOneAndLeavesNoAd) {
    shell::PackageSettings settings;
    settings.adLoad = "failed";
    // This sets the outcome through the package settings, where other tests use the Lua call, so
    // both routes to the simulator are covered.
    shell::ConfigureDesktopSdks(settings);
    CsjAdManager::instance()->LoadRewardAd(7, 8);
    eng().Tick();
    EXPECT_EQ(Codes(), "1");
    EXPECT_TRUE(LoggedContaining("OnRewardError: no ad to show (desktop simulator)",
                                 engine::LogType::Error));
    EXPECT_FALSE(CsjAdManager::instance()->getRewardedAddIsLoaded());
}

TEST_F(Ads, SecondLoadReleasesTheFirstAdWhenItStarts) {
    CsjAdManager::instance()->LoadRewardAd(7, 8);
    eng().Tick();
    sdk::SdkCallLog::Clear();
    // Starting a load releases the ad in hand before anything is requested. The checks below run
    // without a tick, so between the two loads no ad is available.
    CsjAdManager::instance()->LoadRewardAd(7, 9);
    EXPECT_FALSE(CsjAdManager::instance()->getRewardedAddIsLoaded());
    EXPECT_EQ(AdsCalls(),
              (std::vector<std::string>{"Release 1", "RequestPermission", "LoadRewardAd"}));
    eng().Tick();
    EXPECT_EQ(Codes(), "0,0");
    // Two loads before either answers: the late first ad is superseded by the second.
    CsjAdManager::instance()->LoadRewardAd(1, 1);
    // These two loads get the numbers 3 and 4. Clearing the log after them leaves only what their
    // answers cause.
    CsjAdManager::instance()->LoadRewardAd(1, 1);
    sdk::SdkCallLog::Clear();
    eng().Tick();
    // Ad 3 arrives first and is taken, then ad 4 takes its place and ad 3 is released, so the
    // manager holds one ad at a time.
    EXPECT_EQ(AdsCalls(), (std::vector<std::string>{"SetEvents 3", "SetEvents 4", "Release 3"}));
}

TEST_F(Ads, ShowWithoutAdAndDisposeWithoutAdDoNothingElse) {
    CsjAdManager::instance()->ShowRewardAd();
    CsjAdManager::instance()->DisposeAds();
    // The tick would bring out an answer if either call had reached the SDK. No codes and an empty
    // call log show that neither did, and showing without an ad leaves only an error in the log.
    eng().Tick();
    EXPECT_TRUE(LoggedContaining("请先加载广告", engine::LogType::Error));
    EXPECT_EQ(Codes(), "");
    EXPECT_TRUE(sdk::SdkCallLog::All().empty());
}

TEST_F(Ads, InitGivesTheSdkThePrivacyRestrictionsAndLogsItsAnswer) {
    EXPECT_EQ(Run("CsjAdManager.instance:Init()"), "");
    ASSERT_EQ(sdk::SdkCallLog::Names(), std::vector<std::string>{"ads.Init"});
    // The whole argument list is compared, so a permission switched to true or one of the fake
    // device identifiers left out would fail here.
    EXPECT_EQ(
        sdk::SdkCallLog::All()[0].args.dump(),
        R"({"canUseWifiState":false,"canUseLocation":false,"canReadInstalledApps":false,"canUsePhoneState":false,"canWriteExternalStorage":false,"macAddress":"fake mac address","imei":"fake imei","oaid":"fake oaid"})");
    eng().Tick();
    EXPECT_TRUE(Logged("`````````````````初始化``````True-----desktop simulator ready"));
    EXPECT_EQ(CsjAdManager::instance()->gameObject()->name(), "CsjAdManager");
    // The manager's object lives in the persistent scene and not in the active one.
    EXPECT_EQ(CsjAdManager::instance()->gameObject()->scene(), &eng().persistentScene());
}

TEST_F(Ads, OutcomesFromLuaAndSettingsAreChecked) {
    // Lua puts the chunk name and line in front of the message, which gives the "test:1:" prefix.
    // The message lists the accepted values.
    EXPECT_EQ(Run("Sdk.DesktopAds.SetLoad('maybe')"),
              "test:1: unknown outcome \"maybe\" (one of ok, failed)");
    struct Case {
        const char* settings;
        const char* error;
    };
    // Each case has one bad value and must yield an error naming the key, the value and what is
    // accepted. "OK" against ok shows that case matters, and the last case shows that a path is
    // refused where a plain file name is wanted.
    for (Case c : {Case{R"({"adShow": "sometimes"})",
                        "\"adShow\" must be one of complete, skip, error, not \"sometimes\""},
                   Case{R"({"channelLogin": "OK"})",
                        "\"channelLogin\" must be one of ok, failed, switched, not \"OK\""},
                   Case{R"({"channelExitDialog": "yes"})",
                        "\"channelExitDialog\" must be one of true, false, not \"yes\""},
                   Case{R"({"activityAnswers": "../answers.json"})",
                        "\"activityAnswers\" must be a file name in the package folder, not "
                        "\"../answers.json\""}}) {
        std::string error;
        EXPECT_FALSE(shell::PackageSettings::Parse(c.settings, &error)) << c.settings;
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // Accepted values for the same kind of keys must parse, which shows that the failures above
    // come from the values.
    EXPECT_TRUE(shell::PackageSettings::Parse(R"({"adShow": "skip", "adLoad": "ok"})", &error));
}
