#pragma once
// Test fixture for skeletons: a three-bone chain with rotations and scale, animations of
// linear and stepped keys, and one of events only; a recorder of animation notices.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/skeleton/animation_state.h"

namespace keel::testing {

// root at (10, 0); upper 5 along it, turned 90 degrees and stretched 2 on its x; lower 3 along
// upper, turned back -90. "swing" turns upper 0 -> 90 over a second (linear) and stretches root
// 1 -> 3 on x; "step" holds lower at 0 then 30 from 0.5 (stepped); "beat" has events only.
inline const char* CHAIN_JSON = R"({
  "atlases": ["Assets/Res/spine/chain.spriteatlas"],
  "bones": [
    {"name": "root", "x": 10},
    {"name": "upper", "parent": "root", "x": 5, "rotation": 90, "scaleX": 2},
    {"name": "lower", "parent": "upper", "x": 3, "rotation": -90}
  ],
  "slots": [{"name": "body", "bone": "root", "attachment": "body"},
            {"name": "hand", "bone": "lower", "attachment": "hand"}],
  "skins": {"default": {
    "body": {"body": {"sprite": "box", "width": 4, "height": 2}},
    "hand": {"hand": {"sprite": "box", "x": 1}}}},
  "animations": {
    "swing": {"duration": 1, "bones": {
      "upper": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]},
      "root": {"scale": [{"time": 0, "x": 1, "y": 1}, {"time": 1, "x": 3, "y": 1}]}}},
    "step": {"duration": 1, "bones": {
      "lower": {"rotate": [{"time": 0, "angle": 0, "curve": "stepped"},
                           {"time": 0.5, "angle": 30, "curve": "stepped"}]}}},
    "beat": {"duration": 1, "events": [
      {"time": 0, "name": "zero"},
      {"time": 0.5, "name": "half", "int": 7, "float": 0.5, "string": "s"},
      {"time": 1, "name": "end"}]}
  }
})";

inline std::shared_ptr<const skeleton::SkeletonData> ChainData() {
    std::string error;
    auto data = skeleton::ParseSkeletonData(std::string(CHAIN_JSON), &error);
    EXPECT_TRUE(data) << error;
    return data;
}

// Every notice of a state as text: "start swing", "event half", "complete beat 2", "end beat".
struct NoticeLog {
    std::vector<std::string> lines;
    void Attach(skeleton::AnimationState& state) {
        using skeleton::NoticeKind;
        state.Listen(NoticeKind::Start, [this](auto& n) { lines.push_back("start " + n.animation); });
        state.Listen(NoticeKind::End, [this](auto& n) { lines.push_back("end " + n.animation); });
        state.Listen(NoticeKind::Complete, [this](auto& n) {
            lines.push_back("complete " + n.animation + " " + std::to_string(n.loops));
        });
        state.Listen(NoticeKind::Event,
                     [this](auto& n) { lines.push_back("event " + n.event->name); });
    }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

}  // namespace keel::testing
