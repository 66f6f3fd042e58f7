// 10,000 active tweens advanced by the tween driver in one frame step, against updating 10,000
// floats with the same easing in a plain loop; and the heap allocations of a steady-state step
// (counted by keel_counting_new, which replaces the global operator new).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/comparison.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween_driver.h"
#include "platform/tween/tweens.h"
#include "tests/support/counting_new.h"

namespace {

using namespace keel;
using engine::Engine;
using engine::ManualClock;

constexpr int N = 10000;
constexpr float DT = 1.0f / 60;
constexpr float DURATION = 1.5f;

// An engine with N endless float tweens of OutQuad ease, each writing its own slot.
struct Scene {
    Scene() : engine(std::make_unique<ManualClock>(DT)), values(N) {
        for (int i = 0; i < N; ++i) {
            float* v = &values[i];
            tween::Tweens::To<float>([v] { return *v; }, [v](float x) { *v = x; },
                                     static_cast<float>(i), DURATION)
                ->SetEase(tween::Ease::OutQuad)
                .SetLoops(-1);
        }
        driver = engine.FindSubsystem<tween::TweenDriver>();
        for (int i = 0; i < 120; ++i) driver->Step(DT, DT);  // started, buffers warm
    }
    Engine engine;
    std::vector<float> values;
    tween::TweenDriver* driver;
};

void BM_Step10kTweens(benchmark::State& state) {
    engine::Log::SetStderr(false);
    Scene scene;
    for (auto _ : state) scene.driver->Step(DT, DT);
    benchmark::DoNotOptimize(scene.values.data());
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_Step10kTweens)->Unit(benchmark::kMicrosecond);

// The same work by hand: elapsed time, loop wrap, ease, interpolation, store.
void BM_Plain10kEasedFloats(benchmark::State& state) {
    std::vector<float> values(N), elapsed(N), start(N), end(N);
    for (int i = 0; i < N; ++i) end[i] = static_cast<float>(i);
    for (auto _ : state) {
        for (int i = 0; i < N; ++i) {
            float e = elapsed[i] + DT;
            if (e >= DURATION) e -= DURATION * std::floor(e / DURATION);
            elapsed[i] = e;
            values[i] = start[i] + (end[i] - start[i]) * tween::Evaluate(tween::Ease::OutQuad, e / DURATION);
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_Plain10kEasedFloats)->Unit(benchmark::kMicrosecond);

void BM_AllocationsPerSteadyStep(benchmark::State& state) {
    engine::Log::SetStderr(false);
    Scene scene;
    long steps = 0;
    const long before = testsupport::AllocationCount();
    for (auto _ : state) {
        scene.driver->Step(DT, DT);
        ++steps;
    }
    const long allocations = testsupport::AllocationCount() - before;
    state.counters["allocations_per_step"] =
        static_cast<double>(allocations) / static_cast<double>(steps ? steps : 1);
}
BENCHMARK(BM_AllocationsPerSteadyStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return keel::bench::RunAndCompare(
        argc, argv,
        {{"step of 10,000 active tweens vs 10,000 eased floats in a plain loop", "BM_Step10kTweens",
          "BM_Plain10kEasedFloats"}});
}
