// The desktop activity: answers from JSON, handlers, the call record, and messages that reach
// a scene object on the main thread, also when sent from another thread.
#include "platform/native/desktop_activity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/engine/game_object.h"
#include "tests/platform/engine/engine_fixture.h"

using namespace keel;
using keel::native::ActivityError;
using keel::native::DesktopActivity;

namespace {

// Checks an activity that answers calls by method name, from loaded JSON or a handler, and passes
// messages on to a scene object. The fixture puts an Inbox on an object named "Bridge" and builds
// the activity with that name and "OnSdkMessage", so its messages end up in got. Delivery waits
// for the main thread, which is why tests run eng().Tick() before they expect anything there. The
// last test uses no fixture, because it needs a process without an engine.
struct Inbox : engine::ScriptComponent {
    std::vector<std::string> got;
    bool ReceiveMessage(std::string_view method, const std::string& text) override {
        // A message under another method name is reported as not handled and leaves no trace in
        // got.
        if (method != "OnSdkMessage") return false;
        got.push_back(text);
        return true;
    }
};

class DesktopActivityTest : public keel::testing::EngineTest {
protected:
    // The engine base is constructed before this body runs, so the object is created with the base
    // already in place. The pointer stays raw and is not deleted here.
    DesktopActivityTest() { inbox = engine::GameObject::Create("Bridge")->AddComponent<Inbox>(); }
    DesktopActivity activity{"Bridge", "OnSdkMessage"};
    Inbox* inbox;
};

}  // namespace

TEST_F(DesktopActivityTest, AnswersFromJsonGiveResultsAndMessagesNextFrame) {
    std::string error;
    // Covers the accepted forms: a plain text, null for no result, and an object with "result",
    // "messages" or both.
    ASSERT_TRUE(activity.LoadAnswers(R"({
        "getDeviceId": "desk-1",
        "getNothing": null,
        "OnGameMessage": {"messages": ["first", {"code": "0"}]},
        "CallNativeInterface": {"result": "{\"ok\":true}", "messages": []}
    })",
                                     &error))
        << error;
    EXPECT_EQ(activity.CallForText("getDeviceId", "x"), "desk-1");
    EXPECT_EQ(activity.CallForText("getNothing", ""), std::nullopt);
    EXPECT_EQ(activity.CallForText("CallNativeInterface", "{}"), "{\"ok\":true}");
    activity.Call("OnGameMessage", "envelope");
    EXPECT_TRUE(inbox->got.empty());  // messages come on the main thread's next drain
    eng().Tick();
    // A text message arrives without its JSON quotes, while an object is written out compactly:
    // {"code": "0"} loses its space.
    EXPECT_EQ(inbox->got, (std::vector<std::string>{"first", R"({"code":"0"})"}));
    // Three CallForText calls come first, so the Call made last sits at index 3.
    ASSERT_EQ(activity.calls().size(), 4u);
    EXPECT_EQ(activity.calls()[3].method, "OnGameMessage");
    EXPECT_EQ(activity.calls()[3].text, "envelope");
    EXPECT_FALSE(activity.calls()[3].forText);
    EXPECT_TRUE(activity.calls()[0].forText);
}

TEST_F(DesktopActivityTest, UnknownMethodAndFailingHandlerAreActivityErrors) {
    EXPECT_THROW(activity.Call("nope", ""), ActivityError);
    activity.SetHandler("boom", [](const std::string&) -> std::optional<std::string> {
        throw std::runtime_error("broken glue");
    });
    // Caught by hand because the wording matters: the handler's own text must survive behind the
    // method name.
    try {
        activity.CallForText("boom", "");
        FAIL();
    } catch (const ActivityError& e) {
        EXPECT_STREQ(e.what(), "activity method boom failed: broken glue");
    }
    activity.SetHandler("boom", {});  // removed again
    EXPECT_THROW(activity.Call("boom", ""), ActivityError);
    // The three are "nope", "boom" while its handler throws, and "boom" after its removal.
    EXPECT_EQ(activity.calls().size(), 3u);  // failed calls are recorded too
}

TEST_F(DesktopActivityTest, HandlerSeesTextAndReplacesAnAnswer) {
    activity.SetAnswer("echo", {"fixed", {}});
    activity.SetHandler(
        "echo", [](const std::string& t) { return std::optional<std::string>("<" + t + ">"); });
    EXPECT_EQ(activity.CallForText("echo", "hi"), "<hi>");
    // Whichever was set last wins, so the answer now displaces the handler.
    activity.SetAnswer("echo", {"fixed", {}});
    EXPECT_EQ(activity.CallForText("echo", "hi"), "fixed");
}

TEST_F(DesktopActivityTest, MalformedAnswersAreRefusedWhole) {
    struct Case {
        const char* json;
        const char* error;
    };
    for (Case c :
         {Case{"[1]", "the answers are not a JSON object"},
          Case{R"({"a": 5})", "answer of \"a\": must be a text, null or an object"},
          Case{R"({"a": {"result": 1}})", "answer of \"a\": \"result\" must be a text or null"},
          Case{R"({"a": {"messages": "x"}})", "answer of \"a\": \"messages\" must be an array"},
          Case{R"({"ok": "1", "a": {"reply": "x"}})",
               "answer of \"a\": unknown member \"reply\""}}) {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_FALSE(activity.LoadAnswers(c.json, &error));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_THROW(activity.Call("ok", ""), ActivityError);  // nothing of a refused text is taken
    std::string error;
    EXPECT_FALSE(activity.LoadAnswers("{nope", &error));
    EXPECT_NE(error.find("the answers are not JSON: line 1"), std::string::npos) << error;
}

TEST_F(DesktopActivityTest, AnswersFileIsReadAndItsErrorsNameIt) {
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    auto path = std::filesystem::temp_directory_path() /
                ("keel_answers_" + std::to_string(::getpid()) + ".json");
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is loaded.
    std::ofstream(path) << R"({"getDeviceId": "from-file"})";
    std::string error;
    ASSERT_TRUE(activity.LoadAnswersFile(path.string(), &error)) << error;
    EXPECT_EQ(activity.CallForText("getDeviceId", ""), "from-file");
    std::ofstream(path) << "[]";
    EXPECT_FALSE(activity.LoadAnswersFile(path.string(), &error));
    EXPECT_EQ(error, path.string() + ": the answers are not a JSON object");
    std::filesystem::remove(path);
    EXPECT_FALSE(activity.LoadAnswersFile(path.string(), &error));
    EXPECT_EQ(error, path.string() + ": cannot be read");
}

TEST_F(DesktopActivityTest, MessagesFromAnotherThreadArriveOnTheMainThreadInOrder) {
    // Set before the thread starts, so lookups from both threads must find this same activity.
    auto shared = std::make_shared<DesktopActivity>("Bridge", "OnSdkMessage");
    native::SetCurrentActivity(shared);
    std::thread sdkThread([] {
        for (int i = 0; i < 50; ++i) native::CurrentActivity();  // lookups race the main thread's
        for (int i = 0; i < 3; ++i)
            native::SendToSceneObject("Bridge", "OnSdkMessage", std::to_string(i));
    });
    for (int i = 0; i < 50; ++i) EXPECT_EQ(native::CurrentActivity(), shared);
    // Joining first guarantees that all three messages are sent before the single Tick; otherwise
    // some could miss it.
    sdkThread.join();
    eng().Tick();
    EXPECT_EQ(inbox->got, (std::vector<std::string>{"0", "1", "2"}));
    // The current activity outlives the fixture, so it is cleared for later tests.
    native::SetCurrentActivity(nullptr);
    EXPECT_EQ(native::CurrentActivity(), nullptr);
}

TEST(DesktopActivityNoEngine, MessageWithoutEngineIsDroppedWithAWarning) {
    std::vector<std::string> warnings;
    // The listener writes to a local vector by reference, so it must be removed before that vector
    // goes away.
    int id = engine::Log::AddThreadedListener(
        [&](std::string_view m, std::string_view, engine::LogType) { warnings.emplace_back(m); });
    native::SendToSceneObject("Bridge", "OnSdkMessage", "x");
    engine::Log::RemoveListener(id);
    EXPECT_EQ(warnings,
              std::vector<std::string>{
                  "Activity message OnSdkMessage to Bridge dropped: no engine is running"});
}
