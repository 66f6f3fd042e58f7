// The desktop analytics SDK: one JSON line per event in the data folder, and the call log.
#include <sstream>

#include "platform/sdk/desktop_analytics.h"
#include "tests/platform/sdk/sdk_fixture.h"

using namespace keel;
using Json = nlohmann::ordered_json;

namespace {

class AnalyticsTest : public keel::testing::SdkTest {
protected:
    // Parses each line on its own, so a record broken over two lines throws and fails the test. A
    // missing file reads as empty text and gives no lines. The ordered Json keeps the keys as they
    // were written.
    std::vector<Json> Lines() {
        std::vector<Json> out;
        std::istringstream in(ReadFile(data() / sdk::ANALYTICS_FILE));
        for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
        return out;
    }
};

}  // namespace

TEST_F(AnalyticsTest, EveryEventIsOneLineWithTheIdentifierAndItsValues) {
    sdk::DesktopAnalytics a;
    a.Init("0123456789ABCDEF0123456789ABCDEF", "", "");
    a.PageBegin("LoginView");
    // Only Init is given the identifier; the events after it must carry it too.
    a.Pay({"player7", "order-1", 600, "CNY", "pay", "", 1});
    a.Register("acc", {}, "");
    a.GuideFinished("", "guide-3");
    std::vector<Json> lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    for (const Json& l : lines) {
        EXPECT_EQ(l["appId"], "0123456789ABCDEF0123456789ABCDEF");
        EXPECT_TRUE(l["time"].is_number_integer());
    }
    EXPECT_EQ(lines[0]["event"], "Init");
    EXPECT_EQ(lines[1]["page"], "LoginView");
    // The time differs from run to run, so it is removed before the exact comparison. What remains
    // also pins the order of the keys.
    lines[2].erase("time");
    EXPECT_EQ(
        lines[2].dump(),
        R"({"event":"Pay","appId":"0123456789ABCDEF0123456789ABCDEF","profileId":"player7","orderId":"order-1","amount":600,"currencyType":"CNY","paymentType":"pay","itemId":"","itemCount":1})");
    // The profile passed as {} is written out as an object with its default values, not left out.
    EXPECT_EQ(lines[3]["profile"], (Json{{"name", ""}, {"type", 0}}));
    EXPECT_EQ(lines[3]["invitationCode"], "");
    EXPECT_EQ(lines[4]["content"], "guide-3");
    EXPECT_EQ(sdk::SdkCallLog::Names(),
              (std::vector<std::string>{"analytics.Init", "analytics.PageBegin", "analytics.Pay",
                                        "analytics.Register", "analytics.GuideFinished"}));
    EXPECT_FALSE(
        Logged("Analytics: the application identifier \"0123456789ABCDEF0123456789ABCDEF\" is not "
               "32 upper-case hex characters"));
}

TEST_F(AnalyticsTest, IdentifierOfTheWrongFormIsWarnedAbout) {
    // One case per way to be wrong: empty, lower-case, 31 characters instead of 32, and a G among
    // the hex digits.
    for (const char* id : {"", "0123456789abcdef0123456789abcdef",
                           "0123456789ABCDEF0123456789ABCDE", "G123456789ABCDEF0123456789ABCDEF"}) {
        sdk::DesktopAnalytics().Init(id, "", "");
        EXPECT_TRUE(Logged(std::string("Analytics: the application identifier \"") + id +
                           "\" is not 32 upper-case hex characters"))
            << id;
    }
}

TEST_F(AnalyticsTest, UnwritableFileIsOneErrorAndEventsStillRecorded) {
    // A plain file stands where a parent folder would have to be, so creating the folder or
    // opening the event file must fail.
    std::ofstream(data() / "a-file") << "";
    engine::Application::SetWritableFolder(
        (data() / "a-file" / "deeper").string());  // no folder can be there
    sdk::DesktopAnalytics a;
    a.PageBegin("A");
    a.PageEnd("A");
    // Both events fail to be written, but only the first failure may log an error. The call log
    // does not depend on the file and still holds both.
    int errors = 0;
    for (auto& [type, text] : logs) errors += type == engine::LogType::Error;
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(sdk::SdkCallLog::Names().size(), 2u);
}
