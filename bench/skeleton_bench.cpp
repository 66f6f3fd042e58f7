// Posing 100 skeletons of 50 bones per frame (animation state update, timelines applied, world
// transforms parents first) against the same number of plain 2D affine matrix multiplications.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "bench/comparison.h"
#include "platform/skeleton/animation_state.h"

namespace {

using namespace keel::skeleton;

// Both benchmarks count one pass over all 100 trees as a single item, so their rates compare frame
// with frame. MakeData builds one skeleton description, from which every skeleton and animation
// state is made before timing starts, while the plain loop walks the same parent tree over two
// flat arrays. A posed frame must run Update, then Apply, then UpdateWorldTransform, since each
// step works on what the one before it left behind.
constexpr int SKELETONS = 100;
constexpr int BONES = 50;
constexpr float FRAME = 1.0f / 60;

// A tree of 50 bones (each bone's parent half its index), every bone turning and moving.
std::shared_ptr<const SkeletonData> MakeData() {
    nlohmann::json bones = nlohmann::json::array(), timelines = nlohmann::json::object();
    for (int i = 0; i < BONES; ++i) {
        nlohmann::json b = {{"name", "b" + std::to_string(i)}, {"x", 3}, {"rotation", i}};
        // A parent's index is always smaller than its child's, so parents come first in the array:
        // bone 49 hangs from 24, then 11, 5, 2 and the root 0.
        if (i > 0) b["parent"] = "b" + std::to_string((i - 1) / 2);
        bones.push_back(b);
        timelines["b" + std::to_string(i)] = {
            {"rotate", {{{"time", 0}, {"angle", 0}}, {{"time", 0.5}, {"angle", 20}},
                        {{"time", 1}, {"angle", 0}}}},
            {"translate", {{{"time", 0}, {"x", 0}}, {{"time", 1}, {"x", 2}, {"y", 1}}}}};
    }
    nlohmann::json doc = {{"atlases", {"Assets/a.spriteatlas"}},
                          {"bones", bones},
                          {"animations", {{"wave", {{"duration", 1}, {"bones", timelines}}}}}};
    std::string error;
    return ParseSkeletonData(doc, &error);
}

void BM_PoseSkeletons(benchmark::State& st) {
    auto data = MakeData();
    std::vector<Skeleton> skeletons;
    std::vector<AnimationState> states;
    for (int i = 0; i < SKELETONS; ++i) {
        skeletons.emplace_back(data);
        states.emplace_back(data);
        states.back().SetAnimation(0, "wave", true);
        // Staggers the phases across the one-second loop: skeleton 0 starts at 0 s and skeleton 99
        // at 0.99 s, so the skeletons do not all sample the same pair of keys.
        states.back().Update(0.01f * i);
    }
    for (auto _ : st) {
        for (int i = 0; i < SKELETONS; ++i) {
            states[i].Update(FRAME);
            states[i].Apply(skeletons[i]);
            skeletons[i].UpdateWorldTransform();
        }
        benchmark::DoNotOptimize(skeletons.back().world(BONES - 1));
    }
    st.SetItemsProcessed(st.iterations());
}

void BM_PlainMatrices(benchmark::State& st) {
    std::vector<Affine2> local(SKELETONS * BONES), world(SKELETONS * BONES);
    for (size_t i = 0; i < local.size(); ++i)
        local[i] = Affine2::FromParts(3, 0, static_cast<float>(i % 90), 1, 1);
    for (auto _ : st) {
        for (int s = 0; s < SKELETONS; ++s)
            for (int b = 0; b < BONES; ++b) {
                const int i = s * BONES + b;
                // Ascending b means the parent's world matrix is ready before it is read. For s =
                // 2 and b = 7, entry 107 uses parent 103.
                world[i] = b == 0 ? local[i] : world[s * BONES + (b - 1) / 2] * local[i];
            }
        benchmark::DoNotOptimize(world.back());
        // Makes the compiler treat all of world as observed, so stores other than the last one
        // cannot be dropped.
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations());
}

BENCHMARK(BM_PoseSkeletons);
BENCHMARK(BM_PlainMatrices);

}  // namespace

int main(int argc, char** argv) {
    return keel::bench::RunAndCompare(
        argc, argv,
        {{"frame of 100 skeletons x 50 bones posed vs 5,000 plain affine multiplications",
          "BM_PoseSkeletons", "BM_PlainMatrices", 15.0}});
}
