// Hierarchy benchmarks: building a 100-object layout and copying a live 100-object hierarchy,
// both driven by the reflection tables, against making the same objects with the same values by
// hand. The ratio is the price of going through the tables.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/comparison.h"
#include "platform/engine/engine.h"
#include "platform/engine/instantiate.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/scene_layout.h"

namespace {

using namespace keel::engine;
using nlohmann::json;

constexpr int CHILDREN = 99;

// A rect root with 99 rect children, each with a collider.
json Layout() {
    json children = json::array();
    for (int i = 0; i < CHILDREN; ++i)
        children.push_back({{"name", "Item" + std::to_string(i)},
                            {"transform", {{"rotation", {0, 0, 0, 1}}, {"scale", {1, 1, 1}}}},
                            {"rect",
                             {{"anchorMin", {0, 1}},
                              {"anchorMax", {1, 1}},
                              {"sizeDelta", {0, 40}},
                              {"anchoredPosition", {0, -40 * i, 0}}}},
                            {"components",
                             {{{"type", "Collider"},
                               {"fields", {{"isTrigger", true}, {"size", {100, 40, 1}}}}}}}});
    return {{"name", "List"}, {"rect", {{"sizeDelta", {400, 4000}}}}, {"children", children}};
}

GameObject* MakeByHand() {
    GameObject* root = GameObject::Create("List", GameObject::TransformKind::Rect);
    root->SetActive(false);
    static_cast<RectTransform*>(root->transform())->setSizeDelta({400, 4000});
    for (int i = 0; i < CHILDREN; ++i) {
        GameObject* go =
            GameObject::Create("Item" + std::to_string(i), GameObject::TransformKind::Rect);
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->SetParent(root->transform(), false);
        rt->setAnchorMin({0, 1});
        rt->setAnchorMax({1, 1});
        rt->setSizeDelta({0, 40});
        rt->setAnchoredPosition3D({0, -40.0f * i, 0});
        rt->setLocalRotation({});
        rt->setLocalScale({1, 1, 1});
        auto* c = go->AddComponent<Collider>();
        c->m_IsTrigger = true;
        c->m_Size = {100, 40, 1};
    }
    root->SetActive(true);
    return root;
}

struct Quiet {
    Quiet() { Log::SetStderr(false); }
};

void BM_BuildLayoutOf100(benchmark::State& state) {
    Quiet quiet;
    Engine engine(std::make_unique<ManualClock>(1.0 / 60));
    std::string error;
    auto layout = SceneLayout::FromJson(Layout(), &error);
    for (auto _ : state) Engine::DestroyImmediate(layout->Build());
}
BENCHMARK(BM_BuildLayoutOf100)->Unit(benchmark::kMicrosecond);

void BM_Instantiate100(benchmark::State& state) {
    Quiet quiet;
    Engine engine(std::make_unique<ManualClock>(1.0 / 60));
    GameObject* original = MakeByHand();
    for (auto _ : state) Engine::DestroyImmediate(Instantiate(*original));
}
BENCHMARK(BM_Instantiate100)->Unit(benchmark::kMicrosecond);

void BM_Make100ByHand(benchmark::State& state) {
    Quiet quiet;
    Engine engine(std::make_unique<ManualClock>(1.0 / 60));
    for (auto _ : state) Engine::DestroyImmediate(MakeByHand());
}
BENCHMARK(BM_Make100ByHand)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return keel::bench::RunAndCompare(argc, argv,
                                      {{"build a 100-object layout vs make it by hand",
                                        "BM_BuildLayoutOf100", "BM_Make100ByHand"},
                                       {"copy a 100-object hierarchy vs make it by hand",
                                        "BM_Instantiate100", "BM_Make100ByHand"}});
}
