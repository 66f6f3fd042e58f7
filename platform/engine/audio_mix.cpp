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

// Left and right of frame f.
inline void Frame(const VoiceCursor& v, int64_t f, float* l, float* r) {
    const int16_t* p = v.pcm.data() + f * v.channels;
    *l = p[0] * SCALE;
    *r = v.channels > 1 ? p[1] * SCALE : *l;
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
    if (gain == 0.0f) {  // advance only
        v.position += v.step * frames;
        if (loop) {
            v.position = std::fmod(v.position, end);
            return true;
        }
        if (v.position + END_SLACK >= end) {
            v.position = end;
            return false;
        }
        return true;
    }
    int i = 0;
    // The common case, a clip at the output rate played from a whole frame: no interpolation.
    if (v.step == 1.0 && v.position == std::floor(v.position)) {
        int64_t f = static_cast<int64_t>(v.position);
        while (i < frames) {
            if (f >= length) {
                if (!loop) break;
                f = 0;
            }
            const int run = static_cast<int>(std::min<int64_t>(frames - i, length - f));
            const int16_t* p = v.pcm.data() + f * v.channels;
            float* o = out + 2 * i;
            if (v.channels == 1) {
                for (int k = 0; k < run; ++k) {
                    const float s = p[k] * SCALE * gain;
                    o[2 * k] += s;
                    o[2 * k + 1] += s;
                }
            } else {
                const int c = v.channels;
                for (int k = 0; k < run; ++k) {
                    o[2 * k] += p[k * c] * SCALE * gain;
                    o[2 * k + 1] += p[k * c + 1] * SCALE * gain;
                }
            }
            i += run;
            f += run;
        }
        v.position = static_cast<double>(f);
        if (i < frames || (!loop && f >= length)) {
            v.position = end;
            return false;
        }
        if (loop && f >= length) v.position = 0;
        return true;
    }
    double pos = v.position;
    for (; i < frames; ++i) {
        if (pos + END_SLACK >= end) {
            if (!loop) {
                v.position = end;
                return false;
            }
            pos = std::fmod(pos, end);
            if (pos + END_SLACK >= end) pos = 0;
        }
        const int64_t f = static_cast<int64_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(f));
        int64_t next = f + 1;
        if (next >= length) next = loop ? 0 : f;
        float l0, r0, l1, r1;
        Frame(v, f, &l0, &r0);
        Frame(v, next, &l1, &r1);
        out[2 * i] += (l0 + (l1 - l0) * frac) * gain;
        out[2 * i + 1] += (r0 + (r1 - r0) * frac) * gain;
        pos += v.step;
    }
    if (!loop && pos + END_SLACK >= end) {
        v.position = end;
        return false;
    }
    v.position = loop ? std::fmod(pos, end) : pos;
    return true;
}

void ClampBlock(std::span<float> block) {
    for (float& s : block) s = std::clamp(s, -1.0f, 1.0f);
}

}  // namespace keel::engine
