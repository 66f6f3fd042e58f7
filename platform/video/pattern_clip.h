#pragma once
// WritePatternClip: encodes a generated clip to an MP4 file (MPEG-4 part 2, no sound): moving
// colours, a bar crossing once over the clip and the frame's index in large digits, so the demo's
// intro and the video tests' fixtures have a known frame count, rate and size.
//   WritePatternClip("cg_1.mp4", {320, 180, 25, 50}, &error);   PatternFrame(shape, 7);  // pixels
// Any thread; nothing is shared.

#include <cstdint>
#include <string>
#include <vector>

namespace keel::video {

struct PatternClipShape {
    int width = 320;   // even
    int height = 180;  // even
    int frameRate = 25;
    int frameCount = 50;
};

// The RGBA pixels (rows top to bottom) of frame index of the clip.
std::vector<uint8_t> PatternFrame(const PatternClipShape& shape, int index);
// Writes the whole clip to path; false + error text when the shape or the file is unusable.
bool WritePatternClip(const std::string& path, const PatternClipShape& shape, std::string* error);

}  // namespace keel::video
