// The autopilot's timeline parser: every action form, and bad timelines named by their entry.
#include "app/autopilot/autopilot_timeline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace keel::app {
namespace {

using Kind = AutopilotAction::Kind;

std::optional<std::vector<AutopilotAction>> Parse(const char* text, std::string* error) {
    return ParseTimeline(nlohmann::json::parse(text), error);
}

TEST(AutopilotTimeline, ParsesEveryActionWithItsDefaults) {
    std::string error;
    auto actions = Parse(R"([
        {"wait_for": "Canvas/layer1/Login"},
        {"type": "Canvas/layer1/Login/Name", "text": "Ada"},
        {"type": "Canvas/layer1/Login/Name", "text": "", "submit": false},
        {"click": "Canvas/layer1/Login/Ok"},
        {"drag": "A/B", "to": "A/C"},
        {"drag": "A/B", "by": [0, -120.5], "steps": 3},
        {"hold": "A/Up", "seconds": 1.5},
        {"wait_frames": 4},
        {"wait_seconds": 0.25},
        {"wait_for": "A", "timeout": 2},
        {"snapshot": "list.png"},
        {"touch": 4},
        {"touch": 3, "at": [100, 50.5]}
    ])", &error);
    ASSERT_TRUE(actions) << error;
    ASSERT_EQ(actions->size(), 13u);
    const auto& a = *actions;
    EXPECT_EQ(a[0].kind, Kind::WaitFor);
    EXPECT_EQ(a[0].seconds, 10);  // the default time-out
    EXPECT_EQ(a[1].kind, Kind::Type);
    EXPECT_EQ(a[1].text, "Ada");
    EXPECT_TRUE(a[1].submit);
    EXPECT_FALSE(a[2].submit);
    EXPECT_EQ(a[3].kind, Kind::Click);
    EXPECT_EQ(a[3].path, "Canvas/layer1/Login/Ok");
    EXPECT_EQ(a[4].toPath, "A/C");
    EXPECT_EQ(a[4].steps, 10);
    EXPECT_EQ(a[5].toPath, "");
    EXPECT_EQ(a[5].by.y, -120.5f);
    EXPECT_EQ(a[5].steps, 3);
    EXPECT_EQ(a[6].seconds, 1.5);
    EXPECT_EQ(a[7].frames, 4);
    EXPECT_EQ(a[8].seconds, 0.25);
    EXPECT_EQ(a[9].seconds, 2);
    EXPECT_EQ(a[10].kind, Kind::Snapshot);
    EXPECT_EQ(a[10].text, "list.png");
    EXPECT_EQ(a[11].kind, Kind::Touch);
    EXPECT_EQ(a[11].fingers, 4);
    EXPECT_EQ(a[11].at, (keel::engine::Vec2{10, 10}));  // the bottom left corner
    EXPECT_EQ(a[12].at, (keel::engine::Vec2{100, 50.5f}));
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].entry, static_cast<int>(i + 1));
}

TEST(AutopilotTimeline, NamesTheBadEntry) {
    struct Case {
        const char* timeline;
        const char* error;
    };
    const Case cases[] = {
        {R"({"click": "A"})", "a timeline is a JSON array of actions"},
        {R"([{"click": "A"}, 3])", "entry 2: an action must be a JSON object"},
        {R"([{"press": "A"}])", "entry 1: no action (click, hold, drag, type, touch, "
                                "wait_frames, wait_seconds, wait_for or snapshot)"},
        {R"([{"touch": 0}])", "entry 1: 'touch' must be a whole number from 1 up"},
        {R"([{"touch": 4, "at": [1]}])", "entry 1: 'at' must be [x, y] in screen pixels"},
        {R"([{"click": "A", "hold": "A"}])", "entry 1: one action per entry, not both 'click' and 'hold'"},
        {R"([{"click": ""}])", "entry 1: 'click' must be an object path (a non-empty text)"},
        {R"([{"click": "A", "steps": 2}])", "entry 1: unknown key 'steps' for click"},
        {R"([{"hold": "A"}])", "entry 1: hold needs 'seconds'"},
        {R"([{"hold": "A", "seconds": 0}])", "entry 1: 'seconds' must be a number of seconds above 0"},
        {R"([{"drag": "A"}])", "entry 1: drag needs either 'to' (an object path) or 'by' ([dx, dy])"},
        {R"([{"drag": "A", "to": "B", "by": [1, 2]}])",
         "entry 1: drag needs either 'to' (an object path) or 'by' ([dx, dy])"},
        {R"([{"drag": "A", "by": [1]}])", "entry 1: 'by' must be [dx, dy] in screen pixels"},
        {R"([{"drag": "A", "to": "B", "steps": 0}])", "entry 1: 'steps' must be a whole number from 1 up"},
        {R"([{"drag": "A", "to": "B", "steps": 2.5}])", "entry 1: 'steps' must be a whole number from 1 up"},
        {R"([{"type": "A"}])", "entry 1: type needs 'text' (a text)"},
        {R"([{"type": "A", "text": "x", "submit": 1}])", "entry 1: 'submit' must be true or false"},
        {R"([{"wait_frames": -1}])", "entry 1: 'wait_frames' must be a whole number from 1 up"},
        {R"([{"wait_seconds": "1"}])", "entry 1: 'wait_seconds' must be a number of seconds above 0"},
        {R"([{"wait_for": "A", "timeout": -2}])", "entry 1: 'timeout' must be a number of seconds above 0"},
        // A snapshot names a file in the run's folder: no folders, no other kind of file.
        {R"([{"snapshot": "../x.png"}])", "entry 1: 'snapshot' must be a file name ending in .png, without folders"},
        {R"([{"snapshot": "a/b.png"}])", "entry 1: 'snapshot' must be a file name ending in .png, without folders"},
        {R"([{"snapshot": "list.jpg"}])", "entry 1: 'snapshot' must be a file name ending in .png, without folders"},
        {R"([{"snapshot": 3}])", "entry 1: 'snapshot' must be a file name ending in .png, without folders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeline);
        std::string error;
        EXPECT_FALSE(Parse(c.timeline, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(AutopilotTimeline, LoadNamesTheFile) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "keel_timeline_test";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "flow.json").string();
    std::string error;

    EXPECT_FALSE(LoadTimeline((dir / "missing.json").string(), &error));
    EXPECT_EQ(error, (dir / "missing.json").string() + ": cannot read the file");

    std::ofstream(file) << "[{\"click\": \"A\"},";
    EXPECT_FALSE(LoadTimeline(file, &error));
    EXPECT_EQ(error.rfind(file + ": line 1, column ", 0), 0u) << error;

    std::ofstream(file) << R"([{"click": "A"}, {"wait_frames": 0}])";
    EXPECT_FALSE(LoadTimeline(file, &error));
    EXPECT_EQ(error, file + ": entry 2: 'wait_frames' must be a whole number from 1 up");

    std::ofstream(file) << R"([{"click": "A"}])";
    auto actions = LoadTimeline(file, &error);
    ASSERT_TRUE(actions) << error;
    EXPECT_EQ(actions->size(), 1u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace keel::app
