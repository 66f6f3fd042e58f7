// The mixer's inner loops: one voice added into a stereo block, and the final clamp.
#include "platform/engine/audio_mix.h"

#include <algorithm>
#include <cmath>

namespace keel::engine {
namespace {

constexpr float SCALE = 1.0f / 32768.0f;
// Positions this close below the end count as the end: steps that are not exact binary
// fractions add up a little short.
constexpr double END_SLACK = 1e-6;

// Adds `run` frames starting at frame f, no resampling.
void AddRun(const int16_t* p, int channels, float g, float* o, int run) {
    if (channels == 2) {
        for (int k = 0; k < 2 * run; ++k) o[k] += p[k] * g;  // interleaved alike: one stream
    } else if (channels == 1) {
        for (int k = 0; k < run; ++k) {
            const float s = p[k] * g;
            o[2 * k] += s;
            o[2 * k + 1] += s;
        }
    } else {
        for (int k = 0; k < run; ++k) {
            o[2 * k] += p[k * channels] * g;
            o[2 * k + 1] += p[k * channels + 1] * g;
        }
    }
}

// Adds `run` interpolated frames from pos on; every frame read (f and f + 1) lies in the clip.
// Returns the position after them.
double AddInterpolated(const VoiceCursor& v, float g, float* o, int run, double pos) {
    const int16_t* d = v.pcm.data();
    const int c = v.channels;
    const int right = c > 1 ? 1 : 0;
    for (int k = 0; k < run; ++k) {
        const int64_t f = static_cast<int64_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(f));
        const int16_t* a = d + f * c;
        o[2 * k] += (a[0] + (a[c] - a[0]) * frac) * g;
        o[2 * k + 1] += (a[right] + (a[c + right] - a[right]) * frac) * g;
        pos += v.step;
    }
    return pos;
}

// One interpolated frame at pos near the end: the frame after the last is the first when
// looping, else the last again.
void AddEdgeFrame(const VoiceCursor& v, float g, bool loop, int64_t length, float* o, double pos) {
    const int64_t f = static_cast<int64_t>(pos);
    const float frac = static_cast<float>(pos - static_cast<double>(f));
    const int64_t next = f + 1 < length ? f + 1 : (loop ? 0 : f);
    const int c = v.channels;
    const int right = c > 1 ? 1 : 0;
    const int16_t* a = v.pcm.data() + f * c;
    const int16_t* b = v.pcm.data() + next * c;
    o[0] += (a[0] + (b[0] - a[0]) * frac) * g;
    o[1] += (a[right] + (b[right] - a[right]) * frac) * g;
}

}  // namespace

double StepFor(int clipRate, int outputRate, float pitch) {
    if (clipRate <= 0 || outputRate <= 0) return 0;
    return static_cast<double>(clipRate) / outputRate * std::max(0.0f, pitch);
}

bool MixVoice(VoiceCursor& v, float gain, bool loop, float* out, int frames) {
    const int64_t length = v.channels > 0 ? static_cast<int64_t>(v.pcm.size()) / v.channels : 0;
    if (length == 0) return loop;
    const double end = static_cast<double>(length);
    const float g = gain * SCALE;
    double pos = v.position;
    int i = 0;
    while (i < frames) {
        if (pos + END_SLACK >= end) {
            if (!loop) break;
            pos = std::fmod(pos, end);
            if (pos + END_SLACK >= end) pos = 0;
        }
        const int left = frames - i;
        int run;
        if (gain == 0.0f || v.step <= 0) {  // silent or frozen (pitch 0): advance only
            run = v.step > 0
                      ? static_cast<int>(std::min<double>(left, std::ceil((end - pos) / v.step)))
                      : left;
            run = std::max(run, 1);
            pos += v.step * run;
        } else if (v.step == 1.0 && pos == std::floor(pos)) {
            // A clip at the output rate played from a whole frame: no interpolation.
            const int64_t f = static_cast<int64_t>(pos);
            run = static_cast<int>(std::min<int64_t>(left, length - f));
            AddRun(v.pcm.data() + f * v.channels, v.channels, g, out + 2 * i, run);
            pos += run;
        } else {
            // Frames whose neighbour lies inside the clip, then one frame at the edge.
            const double room = (end - 1 - pos) / v.step;
            run = static_cast<int>(std::clamp<double>(std::ceil(room), 0, left));
            while (run > 0 && pos + v.step * (run - 1) >= end - 1) --run;  // rounding of room
            pos = AddInterpolated(v, g, out + 2 * i, run, pos);
            if (run < left && pos + END_SLACK < end) {
                AddEdgeFrame(v, g, loop, length, out + 2 * (i + run), pos);
                pos += v.step;
                ++run;
            }
        }
        i += run;
    }
    if (!loop && pos + END_SLACK >= end) {
        v.position = end;
        return false;
    }
    v.position = loop && pos >= end ? std::fmod(pos, end) : pos;
    return true;
}

void ClampBlock(std::span<float> block) {
    for (float& s : block) s = std::clamp(s, -1.0f, 1.0f);
}

}  // namespace keel::engine
