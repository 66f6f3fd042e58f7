#pragma once
// Test fixture: a fresh engine on a manual clock, a recorder of engine log lines, and a frame
// runner that waits for other threads, and a pointer click.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"

namespace keel::testing {

class EngineTest : public ::testing::Test {
protected:
    explicit EngineTest(double dt = 0.02) {
        engine::Application::ResetForTests();
        engine::Log::SetStderr(false);
        m_engine = std::make_unique<engine::Engine>(std::make_unique<engine::ManualClock>(dt));
        m_listener = engine::Log::AddMainThreadListener(
            [this](std::string_view m, std::string_view, engine::LogType t) {
                logs.push_back({t, std::string(m)});
            });
    }
    ~EngineTest() override {
        m_engine.reset();
        engine::Log::RemoveListener(m_listener);
        engine::Log::SetStderr(true);
    }
    engine::Engine& eng() { return *m_engine; }
    // Destroys the engine before the test ends; eng() is then gone.
    void ResetEngine() { m_engine.reset(); }
    bool Logged(std::string_view text) const {
        for (auto& l : logs)
            if (l.second == text) return true;
        return false;
    }
    bool LoggedContaining(std::string_view text) const {
        for (auto& l : logs)
            if (l.second.find(text) != std::string::npos) return true;
        return false;
    }
    // Runs frames, with a millisecond of real time after each for other threads (workers, I/O),
    // until done() holds or `limit` of real time has passed; true when done() held.
    template <class Done>
    bool RunUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            eng().RunFrames(1);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // The pointer moves to a screen point (origin bottom left), presses and releases there, a
    // frame for each.
    void ClickScreen(engine::Vec2 at) {
        engine::Input::InjectPointerMove(at);
        eng().Tick();
        engine::Input::InjectPointerDown(at);
        eng().Tick();
        engine::Input::InjectPointerUp(at);
        eng().Tick();
    }

    std::vector<std::pair<engine::LogType, std::string>> logs;

private:
    std::unique_ptr<engine::Engine> m_engine;
    int m_listener = 0;
};

}  // namespace keel::testing
