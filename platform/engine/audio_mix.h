#pragma once
// Audio mixing arithmetic: adds one voice (16-bit clip samples at the clip's rate) into a float
// stereo block at the output rate, and clamps a mixed block for the device.
//
//   std::vector<float> block(2 * frames, 0.0f);
//   VoiceCursor v{clip->pcm(), clip->channels(), 0.0, StepFor(clip->frequency(), 48000, 1.0f)};
//   bool more = MixVoice(v, 0.5f, /*loop=*/false, block.data(), frames);
//   ClampBlock(block);                       // -1..1: two loud voices clip instead of wrapping
//
// Mono clips sound on both sides; a clip of more than two channels gives its first two.
// Resampling interpolates linearly between neighbouring frames. Pure functions: any thread.

#include <cstdint>
#include <span>

namespace keel::engine {

struct VoiceCursor {
    std::span<const int16_t> pcm;  // interleaved
    int channels = 1;
    double position = 0;  // frames into the clip
    double step = 1;      // clip frames per output frame
};

// Clip frames to advance for one output frame.
double StepFor(int clipRate, int outputRate, float pitch);

// Adds `frames` output frames of the voice, scaled by gain, into out (2 * frames values), and
// advances the position. Returns false when the voice reached the end of its clip without
// looping (position is then the clip's length); a looping voice wraps and always returns true.
// A silent voice (gain 0) only advances; a frozen one (step 0) adds nothing and stays.
bool MixVoice(VoiceCursor& voice, float gain, bool loop, float* out, int frames);

// Limits every value to -1..1.
void ClampBlock(std::span<float> block);

}  // namespace keel::engine
