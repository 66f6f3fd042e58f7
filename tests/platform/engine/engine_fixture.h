#pragma once
// Test fixture: a fresh engine on a manual clock, and a recorder of engine log lines.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/engine.h"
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

    std::vector<std::pair<engine::LogType, std::string>> logs;

private:
    std::unique_ptr<engine::Engine> m_engine;
    int m_listener = 0;
};

}  // namespace keel::testing
