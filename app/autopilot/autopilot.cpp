// The autopilot's player: one part of the current action per frame, as engine input.
#include "app/autopilot/autopilot.h"

#include <chrono>
#include <sstream>
#include <vector>

#include "app/autopilot/object_paths.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/time.h"
#include "platform/uikit/rect_layout.h"

namespace keel::app {
namespace {

using Kind = AutopilotAction::Kind;

// A number as people write it: 1.5, 0.25, 10.
std::string Number(double v) {
    // The default stream format keeps six significant digits and drops trailing zeros, so 1.5
    // stays 1.5, where std::to_string would give 1.500000.
    std::ostringstream out;
    out << v;
    return out.str();
}

// Builds the log line for an action from its entry number, its verb and the fields its kind uses,
// for example "autopilot: entry 5: hold Canvas/layer1/List/Up for 1.5 s".
std::string Describe(const AutopilotAction& a) {
    std::string text = "autopilot: entry " + std::to_string(a.entry) + ": " + VerbOf(a.kind);
    switch (a.kind) {
        case Kind::Click: return text + " " + a.path;
        case Kind::Hold: return text + " " + a.path + " for " + Number(a.seconds) + " s";
        case Kind::Drag:
            return text + " " + a.path + " to " +
                   (a.toPath.empty() ? "(" + Number(a.by.x) + ", " + Number(a.by.y) + ")"
                                     : a.toPath) +
                   " in " + std::to_string(a.steps) + " steps";
        case Kind::Type: return text + " \"" + a.text + "\" into " + a.path;
        case Kind::Touch:
            return text + " " + std::to_string(a.fingers) + " fingers at (" + Number(a.at.x) + ", " +
                   Number(a.at.y) + ")";
        case Kind::WaitFrames: return text + " " + std::to_string(a.frames);
        case Kind::WaitSeconds: return text + " " + Number(a.seconds) + " s";
        case Kind::WaitFor: return text + " " + a.path;
        case Kind::Snapshot: return text + " " + a.text;
    }
    return text;
}

// t runs from 0 at a to 1 at b. From x = 100 to x = 200, t = 0.3 gives 130.
engine::Vec2 Lerp(engine::Vec2 a, engine::Vec2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace

// One call can run several actions. An action that ends without giving input, such as a wait that
// is met or a click whose object is missing, lets the next one start in the same call. One that
// ends by giving input closes the call.
void Autopilot::BeforeFrame() {
    while (!finished()) {
        const AutopilotAction& a = m_actions[m_next];
        // m_frame is 0 just on an action's first call. Both start times must be taken before Step,
        // which measures elapsed time from them.
        if (m_frame == 0) {
            engine::Log::Info(Describe(a));
            m_startTime = engine::Time::unscaledTime();
            m_startClock = std::chrono::steady_clock::now();
        }
        // Cleared before each Step, so that after it the flag speaks for this call alone and not
        // for input given on an earlier frame.
        m_injected = false;
        const bool done = Step(a);
        ++m_frame;
        // m_frame is already raised, so the next call goes on with the action's following part.
        if (!done) return;
        // The reference a stays bound to the action that just ended, so its kind can still be
        // tested below after m_next has moved on.
        ++m_next;
        m_frame = 0;
        // Input given this frame is the next frame's, and a picture is of this frame as it
        // stands: either way the following action waits a frame.
        if (m_injected || a.kind == Kind::Snapshot) break;
    }
    // Runs in the same call that ends the last action. m_reported keeps the line from being logged
    // again if calls go on after the end.
    if (finished() && !m_reported) {
        m_reported = true;
        engine::Log::Info("autopilot: timeline done (" + std::to_string(m_actions.size()) +
                          " actions, " + std::to_string(m_failures) + " failed)");
    }
}

// A small state machine driven by m_frame, the number of frames the action has already run: 0
// starts it, higher values continue it. Returning true on a failed Locate skips the action before
// any input is given, and BeforeFrame moves on.
bool Autopilot::Step(const AutopilotAction& a) {
    const double elapsed = engine::Time::unscaledTime() - m_startTime;
    switch (a.kind) {
        case Kind::Click:
            if (m_frame == 0) {
                if (!Locate(a, a.path, &m_from)) return true;
                Press(m_from);
                return false;
            }
            // Releases at the point stored on the press. The object is not looked up again, so one
            // that moved or vanished in between cannot change where the pointer lifts.
            Release(m_from);
            return true;
        case Kind::Hold:
            if (m_frame == 0) {
                if (!Locate(a, a.path, &m_from)) return true;
                Press(m_from);
                return false;
            }
            // Engine time without scaling, so a paused or slowed game time scale does not stretch
            // the hold.
            if (elapsed < a.seconds) return false;
            Release(m_from);
            return true;
        case Kind::Drag:
            if (m_frame == 0) {
                if (!Locate(a, a.path, &m_from)) return true;
                // Both ends are settled before the press. If the target were looked up later and
                // missing, the pointer would stay down with no release.
                if (a.toPath.empty())
                    m_to = {m_from.x + a.by.x, m_from.y + a.by.y};
                else if (!Locate(a, a.toPath, &m_to))
                    return true;
                Press(m_from);
                return false;
            }
            // With steps = 10, frame 0 presses, frames 1 to 10 move to 0.1, 0.2 and so on up to
            // 1.0 of the way, and frame 11 releases exactly at m_to. Frame 0 has returned above,
            // so steps is at least 1 here and the division holds.
            if (m_frame <= a.steps) {
                m_injected = true;
                engine::Input::InjectPointerMove(
                    Lerp(m_from, m_to, static_cast<float>(m_frame) / static_cast<float>(a.steps)));
                return false;
            }
            Release(m_to);
            return true;
        case Kind::Type:
            // A click gives the field the focus; the text and Return follow a frame apart.
            if (m_frame == 0) {
                if (!Locate(a, a.path, &m_from)) return true;
                Press(m_from);
                return false;
            }
            // Press, release, text and Return take frames 0, 1, 2 and 3. Without submit the action
            // ends on frame 2.
            if (m_frame == 1) {
                Release(m_from);
                return false;
            }
            m_injected = true;
            if (m_frame == 2) {
                engine::Input::InjectText(a.text);
                return !a.submit;
            }
            engine::Input::InjectKey(engine::KeyCode::Return);
            return true;
        case Kind::Touch:
            // The fingers land together with the press, a finger's breadth apart, and lift with
            // the release on the next frame.
            if (m_frame == 0) {
                std::vector<engine::Vec2> fingers;
                // Four fingers at (10, 10) land at x = 10, 30, 50 and 70, all with y = 10. The
                // pointer press below goes to the first of them.
                for (int i = 0; i < a.fingers; ++i) fingers.push_back({a.at.x + 20.0f * i, a.at.y});
                engine::Input::InjectTouches(std::move(fingers));
                Press(a.at);
                return false;
            }
            // The empty list replaces the touches given on the frame before, which lifts the
            // fingers.
            engine::Input::InjectTouches({});
            Release(a.at);
            return true;
        case Kind::WaitFrames:
            // For 10 frames this is false while m_frame is 0 to 9 and true on the eleventh call,
            // so ten frames have passed. As no input was given, the next action starts in that
            // same call.
            return m_frame >= a.frames;
        case Kind::WaitSeconds:
            return elapsed >= a.seconds;
        case Kind::WaitFor: {
            // Looked up afresh on each frame, because the object may be created or destroyed while
            // waiting. No pointer is kept between frames.
            const engine::GameObject* go = FindObjectByPath(a.path);
            if (go && go->activeInHierarchy()) return true;
            // Real time: what is waited for may hang on files or the network, which a manual
            // clock does not measure.
            const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - m_startClock;
            // The object is tested before the time-out, so one that shows up on the last check
            // still counts as found. A time-out is counted as a failure and the timeline goes on.
            if (waited.count() < a.seconds) return false;
            Fail(a, "no active object at '" + a.path + "' after " + Number(a.seconds) + " s");
            return true;
        }
        case Kind::Snapshot:
            m_snapshots.push_back(a.text);  // drawn after this frame runs
            return true;
    }
    return true;
}

// Marks the frame as having input, which BeforeFrame reads to decide whether another action may
// start in this call.
void Autopilot::Press(engine::Vec2 point) {
    m_injected = true;
    engine::Input::InjectPointerDown(point);
}

void Autopilot::Release(engine::Vec2 point) {
    m_injected = true;
    engine::Input::InjectPointerUp(point);
}

// Turns a path into a pointer position. *point is written on success alone; each failure is logged
// and counted through Fail, so callers just end the action.
bool Autopilot::Locate(const AutopilotAction& a, const std::string& path, engine::Vec2* point) {
    const engine::GameObject* go = FindObjectByPath(path);
    if (!go) {
        Fail(a, "no object at '" + path + "'");
        return false;
    }
    // FindObjectByPath returns inactive objects too, so this has to be checked separately.
    if (!go->activeInHierarchy()) {
        Fail(a, "'" + path + "' is not active");
        return false;
    }
    // A scene object outside the UI has a plain transform, for which the cast gives null.
    const auto* rt = dynamic_cast<const engine::RectTransform*>(go->transform());
    if (!rt) {
        Fail(a, "'" + path + "' has no rectangle on screen");
        return false;
    }
    // The rectangle's origin is a corner, so half the size is added: x 590, y 300, width 100,
    // height 40 give the point (640, 320).
    const engine::Rect r = uikit::ScreenRect(*rt);
    *point = {r.x + r.width / 2, r.y + r.height / 2};
    return true;
}

// Counts and logs but does not stop anything; the caller ends the action by returning true from
// Step.
void Autopilot::Fail(const AutopilotAction& a, const std::string& why) {
    ++m_failures;
    engine::Log::Error("autopilot: entry " + std::to_string(a.entry) + " (" + VerbOf(a.kind) +
                       "): " + why);
}

}  // namespace keel::app
