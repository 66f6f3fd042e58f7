// Mixing 32 voices into one stereo block against copying the same samples (the limit: any mixer
// must at least read every sample once). Rows: 32 clips at the output rate (no resampling), 32
// clips at 22,050 Hz resampled to the output rate, and a plain copy of the 32 voices' samples.
// Items are voice frames (one sample pair of one voice). Mixing converts every sample and adds it
// into the block (three memory streams against the copy's two), so a few times the copy is the
// expected figure; the goal allows six.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/comparison.h"
#include "platform/engine/audio_mix.h"
#include "platform/engine/audio_mixer.h"

namespace {

using namespace keel::engine;

constexpr int VOICES = 32;
constexpr int BLOCK = 1024;  // output frames per mix, a typical device period
constexpr int CLIP_FRAMES = 48000;

std::vector<int16_t> StereoClip(int seed) {
    std::vector<int16_t> pcm(2 * CLIP_FRAMES);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>((i * 7919 + seed * 104729) % 20000 - 10000);
    return pcm;
}

void Mix(benchmark::State& state, int clipRate) {
    std::vector<std::vector<int16_t>> clips;
    for (int v = 0; v < VOICES; ++v) clips.push_back(StereoClip(v));
    std::vector<VoiceCursor> voices;
    for (const auto& c : clips)
        voices.push_back({c, 2, 0.0, StepFor(clipRate, AudioMixer::OUTPUT_RATE, 1.0f)});
    std::vector<float> block(2 * BLOCK);
    for (auto _ : state) {
        std::fill(block.begin(), block.end(), 0.0f);
        for (VoiceCursor& v : voices) MixVoice(v, 0.5f, true, block.data(), BLOCK);
        ClampBlock(block);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * VOICES * BLOCK);
}

void BM_Mix32(benchmark::State& state) {
    Mix(state, AudioMixer::OUTPUT_RATE);
}

void BM_Mix32Resampled(benchmark::State& state) {
    Mix(state, 22050);
}

void BM_Copy32(benchmark::State& state) {
    std::vector<std::vector<int16_t>> clips;
    for (int v = 0; v < VOICES; ++v) clips.push_back(StereoClip(v));
    std::vector<int16_t> out(static_cast<size_t>(VOICES) * 2 * BLOCK);
    size_t at = 0;
    for (auto _ : state) {
        for (int v = 0; v < VOICES; ++v)
            std::memcpy(out.data() + static_cast<size_t>(v) * 2 * BLOCK, clips[v].data() + 2 * at,
                        2 * BLOCK * sizeof(int16_t));
        at = (at + BLOCK) % (CLIP_FRAMES - BLOCK);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * VOICES * BLOCK);
}

}  // namespace

BENCHMARK(BM_Mix32);
BENCHMARK(BM_Mix32Resampled);
BENCHMARK(BM_Copy32);

int main(int argc, char** argv) {
    return keel::bench::RunAndCompare(argc, argv,
                                      {{"mix 32 voices at the output rate vs copying their samples",
                                        "BM_Mix32", "BM_Copy32", 6.0},
                                       {"mix 32 resampled voices vs copying their samples",
                                        "BM_Mix32Resampled", "BM_Copy32", 0}});
}
