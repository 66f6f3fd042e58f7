#pragma once
// WritePatternClip: encodes a generated test clip to an MP4 file (MPEG-4 part 2 video, no sound):
// a colour pattern that moves each frame, a bar that crosses the picture once over the clip, and
// the frame's index in large digits at the top left. The demo's intro clip and the video tests'
// fixtures are made with it, so their frame count, rate and size are known exactly.
//
//   std::string error;
//   if (!WritePatternClip("cg_1.mp4", {320, 180, 25, 50}, &error)) ...;
//   std::vector<uint8_t> rgba = PatternFrame({320, 180, 25, 50}, 7);  // the pixels of frame 7
//
// Any thread; nothing is shared.

#include <cstdint>
#include <string>
#include <vector>

namespace keel::video {

struct PatternClipSpec {
    int width = 320;  // even
    int height = 180;  // even
    int frameRate = 25;
    int frameCount = 50;
};

// The RGBA pixels (rows top to bottom) of frame index of the clip.
std::vector<uint8_t> PatternFrame(const PatternClipSpec& spec, int index);
// Writes the whole clip to path; false + error text when the spec or the file is unusable.
bool WritePatternClip(const std::string& path, const PatternClipSpec& spec, std::string* error);

}  // namespace keel::video
