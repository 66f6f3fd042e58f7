// The autopilot playing timelines into a real UI through the event system: clicks, holds, drags
// and typing land on the objects named, a missing object is an error line, and the UI dump
// shows the result.
#include "app/autopilot/autopilot.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/autopilot/object_paths.h"
#include "app/autopilot/ui_dump.h"
#include "platform/engine/input.h"
#include "platform/uikit/button.h"
#include "platform/uikit/input_field.h"
#include "platform/uikit/text.h"
#include "platform/uikit/toggle.h"
#include "shell/ui/repeat_press_event_trigger.h"
#include "shell/ui/ui_drag_event.h"
#include "tests/shell/ui/ui_fixture.h"

namespace keel::testing {
namespace {

class AutopilotTest : public UiTest {
protected:
    AutopilotTest() : UiTest(0.05) {
        window = AddUi("Window", {640, 360}, {1280, 720});
        button = AddImage("Ok", {200, 100}, {120, 40}, {1, 1, 1, 1}, window)
                     ->gameObject()
                     ->AddComponent<uikit::Button>();
        button->onClick.AddListener([this] { ++clicks; });
        uikit::Image* fieldImage = AddImage("Name", {600, 100}, {300, 40}, {1, 1, 1, 1}, window);
        field = fieldImage->gameObject()->AddComponent<uikit::InputField>();
        auto* label = AddUi("Text", {600, 100}, {300, 40}, fieldImage->gameObject())
                          ->AddComponent<uikit::Text>();
        field->textComponent = label;
        field->onEndEdit.AddListener([this](const std::string& t) { ended.push_back(t); });
        eng().Tick();
    }

    // Plays the timeline to its end (and two frames more); false when it has not ended after
    // ten seconds (a wait_for times out on real time).
    bool Play(const char* timeline) {
        std::string error;
        auto actions = app::ParseTimeline(nlohmann::json::parse(timeline), &error);
        EXPECT_TRUE(actions) << error;
        if (!actions) return false;
        pilot.emplace(std::move(*actions));
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pilot->finished() && std::chrono::steady_clock::now() < giveUp) {
            pilot->BeforeFrame();
            eng().Tick();
        }
        eng().Tick();
        eng().Tick();
        return pilot->finished();
    }

    engine::GameObject* window = nullptr;
    uikit::Button* button = nullptr;
    uikit::InputField* field = nullptr;
    int clicks = 0;
    std::vector<std::string> ended;
    std::optional<app::Autopilot> pilot;
};

TEST_F(AutopilotTest, FindsObjectsByPath) {
    EXPECT_EQ(app::FindObjectByPath("Canvas/Window/Ok"), button->gameObject());
    EXPECT_EQ(app::FindObjectByPath("Canvas"), canvas);
    EXPECT_EQ(app::FindObjectByPath("Canvas/Window/Nope"), nullptr);
    EXPECT_EQ(app::FindObjectByPath("Nope/Window"), nullptr);
    EXPECT_EQ(app::FindObjectByPath(""), nullptr);
    EXPECT_EQ(app::ObjectPath(*field->textComponent->gameObject()), "Canvas/Window/Name/Text");
}

TEST_F(AutopilotTest, ClicksAndTypesIntoTheObjectsNamed) {
    ASSERT_TRUE(Play(R"([{"click": "Canvas/Window/Ok"}, {"wait_frames": 3},
                         {"click": "Canvas/Window/Ok"},
                         {"type": "Canvas/Window/Name", "text": "Ada"}])"));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(field->text(), "Ada");
    EXPECT_EQ(ended, (std::vector<std::string>{"Ada"}));
    EXPECT_EQ(pilot->failures(), 0);
    EXPECT_TRUE(Logged("autopilot: entry 4: type \"Ada\" into Canvas/Window/Name"));
    EXPECT_TRUE(Logged("autopilot: timeline done (4 actions, 0 failed)"));
}

TEST_F(AutopilotTest, HoldsForTheTimeGiven) {
    auto* trigger = button->gameObject()->AddComponent<shell::util::RepeatPressEventTrigger>();
    int repeats = 0;
    trigger->onLongPress.AddListener([&] { ++repeats; });
    ASSERT_TRUE(Play(R"([{"hold": "Canvas/Window/Ok", "seconds": 1.5}])"));
    // Fires at about 1 s of holding, then every 0.1 s on frames of 0.05 s: about 1, 1.15, 1.3,
    // 1.45 s.
    EXPECT_GE(repeats, 3);
    EXPECT_LE(repeats, 5);
    EXPECT_FALSE(trigger->isPointDown);
}

TEST_F(AutopilotTest, DragsFromOneObjectToAnother) {
    auto* events = shell::UIDragEvent::Get(button->gameObject());
    engine::Vec2 moved{};
    int begins = 0, ends = 0;
    events->OnDragbegin = [&](engine::GameObject*, engine::Vec2) { ++begins; };
    events->OnDrags = [&](engine::GameObject*, engine::Vec2 d) { moved = moved + d; };
    events->OnDragend = [&](engine::GameObject*) { ++ends; };
    ASSERT_TRUE(Play(R"([{"drag": "Canvas/Window/Ok", "to": "Canvas/Window/Name", "steps": 8}])"));
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_FLOAT_EQ(moved.x, 400) << "the drag went from centre to centre";
    EXPECT_FLOAT_EQ(moved.y, 0);
    EXPECT_EQ(clicks, 0) << "a drag is no click";
}

// Records the touches on the screen in the frames the pointer went down.
struct PressRecorder : engine::ScriptComponent {
    std::vector<int> touchesAtPress;
    void Update() override {
        if (engine::Input::GetMouseButtonDown(0)) touchesAtPress.push_back(engine::Input::touchCount());
    }
};

TEST_F(AutopilotTest, TouchPressesWithTheFingersGivenAndLiftsThem) {
    auto* recorder = engine::GameObject::Create("Recorder")->AddComponent<PressRecorder>();
    ASSERT_TRUE(Play(R"([{"touch": 4}, {"touch": 3, "at": [200, 100]}])"));
    EXPECT_EQ(recorder->touchesAtPress, (std::vector<int>{4, 3}));
    EXPECT_EQ(engine::Input::touchCount(), 0);
    EXPECT_EQ(clicks, 1) << "the second press was on the button";
    EXPECT_TRUE(Logged("autopilot: entry 1: touch 4 fingers at (10, 10)"));
}

TEST_F(AutopilotTest, ASnapshotShowsItsFrameBeforeTheNextActionPresses) {
    auto* recorder = engine::GameObject::Create("Recorder")->AddComponent<PressRecorder>();
    std::string error;
    auto actions = app::ParseTimeline(
        nlohmann::json::parse(R"([{"snapshot": "a.png"}, {"touch": 4}])"), &error);
    ASSERT_TRUE(actions) << error;
    pilot.emplace(std::move(*actions));
    pilot->BeforeFrame();
    eng().Tick();  // the frame the picture is drawn after
    EXPECT_EQ(pilot->TakeSnapshots(), (std::vector<std::string>{"a.png"}));
    EXPECT_TRUE(recorder->touchesAtPress.empty()) << "the touch landed in the pictured frame";
    pilot->BeforeFrame();
    eng().Tick();
    EXPECT_EQ(recorder->touchesAtPress, (std::vector<int>{4}));
}

TEST_F(AutopilotTest, MissingOrHiddenObjectsAreErrorsAndTheTimelineGoesOn) {
    field->gameObject()->SetActive(false);
    ASSERT_TRUE(Play(R"([{"click": "Canvas/Window/Gone"}, {"type": "Canvas/Window/Name", "text": "x"},
                         {"wait_for": "Canvas/Window/Name", "timeout": 0.05},
                         {"click": "Canvas/Window/Ok"}])"));
    EXPECT_EQ(pilot->failures(), 3);
    EXPECT_TRUE(Logged("autopilot: entry 1 (click): no object at 'Canvas/Window/Gone'"));
    EXPECT_TRUE(Logged("autopilot: entry 2 (type): 'Canvas/Window/Name' is not active"));
    EXPECT_TRUE(Logged("autopilot: entry 3 (wait_for): no active object at 'Canvas/Window/Name' "
                       "after 0.05 s"));
    EXPECT_EQ(clicks, 1);
}

TEST_F(AutopilotTest, WaitForEndsWhenTheObjectAppears) {
    window->SetActive(false);
    std::string error;
    pilot.emplace(*app::ParseTimeline(
        nlohmann::json::parse(R"([{"wait_for": "Canvas/Window/Ok"}, {"click": "Canvas/Window/Ok"}])"),
        &error));
    for (int i = 0; i < 5; ++i) {
        pilot->BeforeFrame();
        eng().Tick();
    }
    EXPECT_FALSE(pilot->finished());
    window->SetActive(true);
    for (int i = 0; i < 5; ++i) {
        pilot->BeforeFrame();
        eng().Tick();
    }
    EXPECT_TRUE(pilot->finished());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(pilot->failures(), 0);
}

TEST_F(AutopilotTest, DumpShowsPathsRectanglesTextsAndFlags) {
    ASSERT_TRUE(Play(R"([{"type": "Canvas/Window/Name", "text": "Ada"}])"));
    button->interactable = false;
    const nlohmann::json dump = app::DumpUi(42);
    EXPECT_EQ(dump["frame"], 42);
    std::map<std::string, nlohmann::json> byPath;
    for (const auto& o : dump["objects"]) byPath[o["path"]] = o;
    ASSERT_TRUE(byPath.contains("Canvas/Window/Ok"));
    const nlohmann::json& ok = byPath["Canvas/Window/Ok"];
    EXPECT_EQ(ok["rect"], nlohmann::json::parse("[140, 80, 120, 40]"));
    EXPECT_EQ(ok["interactable"], false);
    EXPECT_EQ(ok["active"], true);
    EXPECT_EQ(ok["image"]["sprite"], nullptr);
    EXPECT_EQ(ok["image"]["type"], "Simple");
    EXPECT_EQ(byPath["Canvas/Window/Name/Text"]["text"], "Ada");
    EXPECT_EQ(byPath["Canvas/Window/Name"]["interactable"], true);
    EXPECT_EQ(dump["objects"][0]["path"], "Canvas") << "hierarchy order, roots first";
}

}  // namespace
}  // namespace keel::testing
