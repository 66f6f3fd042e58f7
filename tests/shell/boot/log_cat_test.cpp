// LogCat: the four-touch toggle, messages from worker threads, and the "clear" button pressed
// through the pointer, with the real GUI pass running in the engine.
#include "shell/boot/log_cat.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/engine/input.h"
#include "platform/luahost/engine_types.h"
#include "platform/luahost/luahost.h"
#include "platform/engine/screen.h"
#include "shell/boot/log_cat_lua.h"
#include "tests/platform/engine/engine_fixture.h"

using keel::engine::Input;
using keel::engine::Log;
using keel::engine::Screen;
using keel::engine::Vec2;
using keel::shell::LogCat;

namespace {

constexpr int WIDTH = 800, HEIGHT = 600;

class LogCatTest : public keel::testing::EngineTest {
protected:
    LogCatTest() {
        Input::Reset();
        Screen::SetSize(WIDTH, HEIGHT);
        console = LogCat::Init();
        eng().Tick();  // Start: subscribes and sizes the pane
    }
    ~LogCatTest() override { Input::Reset(); }

    // A press with `fingers` touches on the screen, lifted on the next frame.
    void PressWith(int fingers) {
        std::vector<Vec2> touches;
        for (int i = 0; i < fingers; ++i) touches.push_back({100.0f + 50 * i, 100});
        Input::InjectTouches(touches);
        Input::InjectPointerDown(touches.front());
        eng().Tick();
        Input::InjectTouches({});
        Input::InjectPointerUp(touches.front());
        eng().Tick();
    }

    // A click at a point given from the top left, as the GUI places things.
    void ClickFromTop(float x, float yFromTop) { ClickScreen({x, HEIGHT - yFromTop}); }

    LogCat* console = nullptr;
};

TEST_F(LogCatTest, OnlyAPressWithExactlyFourTouchesTogglesThePane) {
    EXPECT_EQ(console->gameObject()->name(), "LogCat");
    EXPECT_EQ(console->m_scrollViewRect, (keel::engine::Rect{0, 0, WIDTH, HEIGHT * 0.9f}));
    EXPECT_EQ(console->m_lblStyle.fontSize, 25);
    EXPECT_TRUE(console->m_lblStyle.wordWrap);
    EXPECT_FALSE(console->m_showLog);
    for (int fingers : {1, 3, 5}) {
        PressWith(fingers);
        EXPECT_FALSE(console->m_showLog) << fingers << " fingers";
    }
    PressWith(4);
    EXPECT_TRUE(console->m_showLog);
    PressWith(3);
    EXPECT_TRUE(console->m_showLog);
    PressWith(4);
    EXPECT_FALSE(console->m_showLog);
    // Four fingers resting without a new press do not toggle either.
    Input::InjectTouches({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    eng().RunFrames(3);
    EXPECT_FALSE(console->m_showLog);
}

TEST_F(LogCatTest, MessagesFromEveryThreadAreCollectedWhole) {
    constexpr int THREADS = 4, MESSAGES = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < THREADS; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < MESSAGES; ++i)
                Log::Warning("worker " + std::to_string(t) + " message " + std::to_string(i));
        });
    console->m_showLog = true;
    while (workers.size() > 0) {  // the pane draws the text while the workers append to it
        eng().Tick();
        workers.back().join();
        workers.pop_back();
    }
    const std::string text = console->LogText();
    for (int t = 0; t < THREADS; ++t)
        for (int i : {0, MESSAGES - 1}) {
            const std::string line = "worker " + std::to_string(t) + " message " + std::to_string(i) + "\n";
            EXPECT_NE(text.find(line), std::string::npos) << line;
        }
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_GE(lines, size_t{THREADS * MESSAGES});
    Log::Error("an error");  // every level, without its stack trace
    EXPECT_TRUE(console->LogText().ends_with("\nan error\n"));
}

TEST_F(LogCatTest, ClearKeepsOnlyMessagesLoggedAfterIt) {
    Log::Info("before clear");
    console->m_showLog = true;
    eng().RunFrames(2);
    ASSERT_NE(console->LogText().find("before clear\n"), std::string::npos);
    // The button fills the bottom of the pane, inside the area's padding.
    ClickFromTop(WIDTH / 2.0f, HEIGHT * 0.9f - 8 - LogCat::CLEAR_BUTTON_HEIGHT / 2);
    EXPECT_EQ(console->LogText().find("before clear"), std::string::npos);
    Log::Info("after clear");
    EXPECT_NE(console->LogText().find("after clear\n"), std::string::npos);
    // A click above the button, in the text, clears nothing.
    ClickFromTop(WIDTH / 2.0f, 100);
    EXPECT_NE(console->LogText().find("after clear\n"), std::string::npos);
}

TEST_F(LogCatTest, ScriptsMakeShowAndReadAConsole) {
    keel::luahost::LuaState lua;
    keel::luahost::RegisterEngineTypes(lua.L());
    keel::shell::RegisterLogCat(lua.L());
    lua.DoString(R"(
        scripted = LogCat.Init()
        scripted.m_showLog = true
    )", "test");
    eng().Tick();
    Log::Info("seen by the script");
    lua.DoString("text = scripted.m_logStr; shown = scripted.m_showLog", "test");
    lua_getglobal(lua.L(), "text");
    EXPECT_NE(std::string(lua_tostring(lua.L(), -1)).find("seen by the script\n"), std::string::npos);
    lua_getglobal(lua.L(), "shown");
    EXPECT_TRUE(lua_toboolean(lua.L(), -1));
    lua_pop(lua.L(), 2);
    EXPECT_FALSE(console->m_showLog) << "the fixture's console is another one";
}

TEST_F(LogCatTest, AMessageLoggedAfterTheConsoleIsGoneIsIgnored) {
    keel::engine::Engine::DestroyImmediate(console->gameObject());
    std::thread worker([] { Log::Info("nobody listens"); });
    worker.join();
    eng().Tick();
}

}  // namespace
