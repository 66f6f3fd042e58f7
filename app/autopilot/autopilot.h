#pragma once
// Autopilot: plays a timeline of UI actions (autopilot_timeline.h) into the engine's input, so
// a whole window flow runs headless: presses, holds and drags land at the centres of the
// objects' screen rectangles, typed text and keys go to the focused input field.
//
//   Autopilot pilot(*LoadTimeline("flow.json", &error));
//   for (;;) { pilot.BeforeFrame(); engine.Tick(); if (pilot.finished()) break; }
//
// Main thread only. Each step is logged ("autopilot: entry 2: click Canvas/layer1/Login/Ok"); an
// object missing when its action runs is an error line, and the timeline goes on.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "app/autopilot/autopilot_timeline.h"
#include "platform/engine/math.h"

namespace keel::app {

class Autopilot {
public:
    explicit Autopilot(std::vector<AutopilotAction> actions) : m_actions(std::move(actions)) {}

    // Before the frame's Tick: runs the current action's part for this frame and injects its
    // input, which the coming frame sees.
    void BeforeFrame();
    // Every action has run.
    bool finished() const { return m_next >= m_actions.size(); }
    // Actions that could not run (their object was missing or had no screen rectangle).
    int failures() const { return m_failures; }
    // The snapshot file names the timeline reached in this BeforeFrame (then forgotten here).
    std::vector<std::string> TakeSnapshots() { return std::exchange(m_snapshots, {}); }

private:
    // One frame of the current action; true when the action is over.
    bool Step(const AutopilotAction& a);
    // The centre of the object's screen rectangle; false, after logging, when it has none.
    bool Locate(const AutopilotAction& a, const std::string& path, engine::Vec2* point);
    void Press(engine::Vec2 point);
    void Release(engine::Vec2 point);
    void Fail(const AutopilotAction& a, const std::string& why);

    std::vector<AutopilotAction> m_actions;
    size_t m_next = 0;        // the action running (or to run)
    int m_frame = 0;          // frames the current action has run
    double m_startTime = 0;   // unscaled time when the current action started
    std::chrono::steady_clock::time_point m_startClock;  // and the real time then
    engine::Vec2 m_from{}, m_to{};
    int m_failures = 0;
    bool m_injected = false;  // the current action gave input this frame
    bool m_reported = false;  // the end of the timeline was logged
    std::vector<std::string> m_snapshots;
};

}  // namespace keel::app
