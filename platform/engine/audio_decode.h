#pragma once
// Audio file decoding: WAV (integer or float PCM) and Ogg Vorbis files into 16-bit interleaved
// samples at the file's own rate and channel count.
//
//   DecodedAudio a = DecodeAudioFile(bytes);   // throws std::runtime_error saying what is wrong
//   a.info.frequency, a.info.channels, a.info.samples (frames), a.pcm (frames * channels values)
//
// Pure functions: any thread (bundle workers decode clips off the main thread).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/assets.h"

namespace keel::engine {

struct DecodedAudio {
    AudioClip::Info info;
    std::vector<int16_t> pcm;
};

bool IsWavFile(const std::string& bytes);
bool IsOggFile(const std::string& bytes);
DecodedAudio DecodeAudioFile(const std::string& bytes);

// A 16-bit PCM WAV file of the interleaved samples (frames = pcm.size() / channels).
std::string EncodeWav(const std::vector<int16_t>& pcm, int channels, int frequency);

}  // namespace keel::engine
