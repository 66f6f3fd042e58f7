// UI raycast benchmarks: one pointer event's raycast over a window of 2,000 graphics (a 50 x 40
// grid of images in a panel), against a plain loop testing 2,000 rectangles for the same point.
// Further rows add the draw list's refresh to the raycast (with nothing moved, and with the
// window moved so every rectangle is computed again), and show a whole frame of that window with
// the pointer at rest.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/comparison.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/screen.h"
#include "platform/uikit/canvas_pass.h"
#include "platform/uikit/event_system.h"
#include "platform/uikit/image.h"

namespace {

using namespace keel::engine;
using namespace keel::uikit;

constexpr int COLUMNS = 50, ROWS = 40;  // 2,000 cells
constexpr float CELL = 24;
const Vec2 POINTER{12 * CELL + 5, 17 * CELL + 7};

struct Window {
    std::unique_ptr<Engine> engine;
    Canvas* canvas = nullptr;

    Window() {
        Log::SetStderr(false);
        Screen::SetSize(1280, 1000);
        engine = std::make_unique<Engine>(std::make_unique<ManualClock>(0.02));
        GameObject* root = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
        canvas = root->AddComponent<Canvas>();
        GameObject* panel = GameObject::Create("Window", GameObject::TransformKind::Rect);
        panel->transform()->SetParent(root->transform(), false);
        auto* prt = static_cast<RectTransform*>(panel->transform());
        prt->setAnchorMin({0, 0});
        prt->setAnchorMax({1, 1});
        prt->setSizeDelta({0, 0});
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLUMNS; ++c) {
                GameObject* cell = GameObject::Create("cell", GameObject::TransformKind::Rect);
                cell->transform()->SetParent(panel->transform(), false);
                auto* rt = static_cast<RectTransform*>(cell->transform());
                rt->setAnchorMin({0, 0});
                rt->setAnchorMax({0, 0});
                rt->setPivot({0, 0});
                rt->setSizeDelta({CELL - 2, CELL - 2});
                rt->setAnchoredPosition({c * CELL, r * CELL});
                cell->AddComponent<keel::uikit::Image>();
            }
        engine->Tick();  // the frame's UI step builds the draw list and meshes
    }
    ~Window() { engine.reset(); }
};

void BM_Raycast2000Graphics(benchmark::State& state) {
    Window w;
    std::vector<RaycastHit> hits;
    for (auto _ : state) {
        hits.clear();
        CanvasPass::Raycast(*w.canvas, POINTER, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    if (hits.size() != 1) state.SkipWithError("expected one hit");
}
BENCHMARK(BM_Raycast2000Graphics);

// RaycastAll refreshes the draw list first: with nothing moved only its group values.
void BM_RefreshAndRaycast2000Graphics(benchmark::State& state) {
    Window w;
    EventSystem* es = EventSystem::current();
    for (auto _ : state) benchmark::DoNotOptimize(es->RaycastAll(POINTER));
}
BENCHMARK(BM_RefreshAndRaycast2000Graphics);

// The window moves by a pixel before each raycast: every rectangle is computed again.
void BM_MovedRefreshAndRaycast2000Graphics(benchmark::State& state) {
    Window w;
    EventSystem* es = EventSystem::current();
    auto* panel = static_cast<RectTransform*>(w.canvas->transform()->GetChild(0));
    float x = 0;
    for (auto _ : state) {
        x = x == 0 ? 1 : 0;
        panel->setAnchoredPosition({x, 0});
        benchmark::DoNotOptimize(es->RaycastAll(POINTER));
    }
}
BENCHMARK(BM_MovedRefreshAndRaycast2000Graphics);

// A whole frame of the window with the pointer at rest: the UI step refreshes the draw list and
// finds every mesh clean.
void BM_Frame2000Graphics(benchmark::State& state) {
    Window w;
    for (auto _ : state) w.engine->Tick();
}
BENCHMARK(BM_Frame2000Graphics);

void BM_PlainLoop2000Rects(benchmark::State& state) {
    std::vector<Rect> rects;
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLUMNS; ++c) rects.push_back({c * CELL, r * CELL, CELL - 2, CELL - 2});
    std::vector<int> hits;
    for (auto _ : state) {
        hits.clear();
        Vec2 p = POINTER;
        benchmark::DoNotOptimize(p);
        for (int i = static_cast<int>(rects.size()); i-- > 0;) {
            const Rect& q = rects[static_cast<size_t>(i)];
            if (p.x >= q.x && p.y >= q.y && p.x <= q.x + q.width && p.y <= q.y + q.height)
                hits.push_back(i);
        }
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_PlainLoop2000Rects);

}  // namespace

int main(int argc, char** argv) {
    return keel::bench::RunAndCompare(
        argc, argv,
        {
            {"raycast of one pointer over 2,000 graphics vs a loop over 2,000 rectangles",
             "BM_Raycast2000Graphics", "BM_PlainLoop2000Rects", 10.0},
            {"draw-list refresh (nothing moved) + raycast over 2,000 graphics vs the same loop",
             "BM_RefreshAndRaycast2000Graphics", "BM_PlainLoop2000Rects", 0},
            {"window moved: every rectangle again + raycast vs the same loop",
             "BM_MovedRefreshAndRaycast2000Graphics", "BM_PlainLoop2000Rects", 0},
            {"a resting frame of the 2,000-graphic window vs the same loop",
             "BM_Frame2000Graphics", "BM_PlainLoop2000Rects", 0},
        });
}
