#pragma once
// The autopilot's timeline: a JSON array of UI actions that `keel run --input FILE` replays, one
// after the other, through the engine's input.
//
//   [{"wait_for": "Canvas/layer1/Login", "timeout": 10},
//    {"type": "Canvas/layer1/Login/Name", "text": "Ada"},
//    {"click": "Canvas/layer1/Login/Ok"},
//    {"drag": "Canvas/layer1/List/Item1", "to": "Canvas/layer1/List/Item3", "steps": 8},
//    {"hold": "Canvas/layer1/List/Up", "seconds": 1.5},
//    {"touch": 4, "at": [10, 10]},   // a press with four fingers on the screen, a frame long
//    {"wait_frames": 10}, {"wait_seconds": 0.5}, {"snapshot": "list.png"}]
//
// A snapshot names a PNG file (a plain file name) that the frame is drawn into after it runs.
// Paths are "/"-separated object names from a root object. Parsing checks everything but the
// paths, which are looked up when their action runs. Any thread; the result is the caller's.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace keel::app {

struct AutopilotAction {
    enum class Kind { Click, Hold, Drag, Type, Touch, WaitFrames, WaitSeconds, WaitFor, Snapshot };
    Kind kind = Kind::WaitFrames;
    int entry = 0;       // 1-based place in the timeline, for messages
    std::string path;    // the object acted on (or waited for)
    std::string toPath;  // Drag: the object dropped on, "" when `by` gives the way
    engine::Vec2 by{};   // Drag: screen offset from the start when toPath is ""
    engine::Vec2 at{10, 10};  // Touch: screen point of the first finger (the others beside it)
    int fingers = 1;          // Touch
    int steps = 10;      // Drag: pointer moves between press and release
    std::string text;    // Type: the text typed; Snapshot: the file name
    bool submit = true;  // Type: Return after the text
    int frames = 0;      // WaitFrames
    double seconds = 0;  // Hold: time held; WaitSeconds: time waited (both engine time);
                         // WaitFor: time-out (real time)
};

// The verb of an action kind as the timeline spells it ("click", "wait_for" ...).
const char* VerbOf(AutopilotAction::Kind kind);

// The actions, or nullopt with *error = "entry N: what is wrong" (or what is wrong with the
// whole document).
std::optional<std::vector<AutopilotAction>> ParseTimeline(const nlohmann::json& timeline,
                                                          std::string* error);

// Reads and parses the file; *error = "FILE: ..." when it cannot be read or is not a timeline.
std::optional<std::vector<AutopilotAction>> LoadTimeline(const std::string& file,
                                                         std::string* error);

}  // namespace keel::app
