// The grid list scrolled: 100,000 items, 4 cells a row (25,000 rows of 60 units in a viewport of
// 600), each cell's text filled by a Lua function through Controller. Rows: a frame while the
// list scrolls 40 units a frame (back and forth between its ends), against a frame of the same
// scene at rest; one pass from the start to the end, with the row views it made, its frames'
// mean time and the heap allocations per frame (counted by keel_counting_new, which replaces the
// global operator new).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "bench/comparison.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/screen.h"
#include "platform/luahost/engine_types.h"
#include "platform/luahost/luahost.h"
#include "platform/scroller/scroller_lua.h"
#include "platform/tween/tween_lua.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/image.h"
#include "platform/uikit/text.h"
#include "platform/uikit/uikit_lua.h"
#include "shell/script/controller.h"
#include "shell/script/controller_lua.h"
#include "tests/support/counting_new.h"

namespace {

using namespace keel;
using engine::GameObject;
using engine::RectTransform;
using engine::Vec2;
using scroller::ScrollList;

constexpr int ITEMS = 100000;
constexpr int PER_ROW = 4;
constexpr float ROW = 60;
constexpr float STEP = 40;  // units scrolled a frame

RectTransform* Rect(GameObject* go, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 size) {
    auto* rt = static_cast<RectTransform*>(go->transform());
    rt->setAnchorMin(anchorMin);
    rt->setAnchorMax(anchorMax);
    rt->setPivot(pivot);
    rt->setSizeDelta(size);
    return rt;
}
GameObject* Child(const char* name, GameObject* parent) {
    GameObject* go = GameObject::Create(name, GameObject::TransformKind::Rect);
    go->transform()->SetParent(parent->transform(), false);
    return go;
}

// The demo's grid at bench size: a 400 x 600 scroll view, a recycling list fed by Controller,
// a row template of four cells (an image holding a text each), items 1 .. ITEMS in Lua.
struct Grid {
    std::unique_ptr<engine::Engine> engine;
    luahost::LuaState lua;
    ScrollList* list = nullptr;
    shell::Controller* controller = nullptr;
    float direction = 1;

    Grid() {
        engine::Log::SetStderr(false);
        engine::Screen::SetSize(1280, 720);
        engine = std::make_unique<engine::Engine>(std::make_unique<engine::ManualClock>(0.02));
        luahost::RegisterEngineTypes(lua.L());
        tween::RegisterTweenLua(lua.L());
        uikit::RegisterUikitLua(lua.L());
        scroller::RegisterScrollerLua(lua.L());
        shell::RegisterController(lua.L());

        GameObject* root = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
        root->AddComponent<uikit::Canvas>();
        GameObject* grid = Child("Grid", root);
        Rect(grid, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 600});
        grid->AddComponent<uikit::Image>();
        auto* view = grid->AddComponent<uikit::ScrollView>();
        view->horizontal = false;
        view->movementType = uikit::ScrollView::MovementType::Clamped;
        view->inertia = false;
        GameObject* content = Child("Content", grid);
        view->content = Rect(content, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0});
        list = grid->AddComponent<ScrollList>();

        GameObject* row = Child("Row", grid);
        Rect(row, {0, 1}, {1, 1}, {0.5f, 1}, {0, ROW});
        auto* cells = row->AddComponent<shell::CellView>();
        for (int i = 0; i < PER_ROW; ++i) {
            GameObject* cell = Child("Cell", row);
            const float w = 1.0f / PER_ROW;
            Rect(cell, {i * w, 0}, {(i + 1) * w, 1}, {0.5f, 0.5f}, {-6, 0});
            auto* rc = cell->AddComponent<shell::RowCellView>();
            GameObject* box = Child("Box", cell);
            Rect(box, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
            box->AddComponent<uikit::Image>();
            GameObject* label = Child("Label", box);
            Rect(label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
            label->AddComponent<uikit::Text>()->setFontSize(22);
            rc->container = box;
            cells->rowCellViews.emplace_back(rc);
        }
        row->SetActive(false);

        controller = grid->AddComponent<shell::Controller>();
        controller->scroller = list;
        controller->cellViewPrefab = cells;
        controller->numberOfCellsPerRow = PER_ROW;
        controller->cellViewSize = ROW;
        luahost::PushObject(lua.L(), controller);
        lua_setglobal(lua.L(), "grid");
        lua.DoString(R"(
            local items = {}
            for i = 1, )" + std::to_string(ITEMS) + R"( do items[i] = i end
            grid:ReloadData(items, function(container, item)
                container.transform:Find("Label").gameObject:GetComponent("Text").text = tostring(item)
            end)
        )", "bench");
        engine->Tick();
        engine->Tick();
    }
    ~Grid() { engine.reset(); }

    // One frame, the list moved STEP units first; turns at either end.
    void ScrollFrame() {
        float next = list->scrollPosition() + direction * STEP;
        if (next > list->maxScrollPosition() || next < 0) {
            direction = -direction;
            next = list->scrollPosition() + direction * STEP;
        }
        list->setScrollPosition(next);
        engine->Tick();
    }
};

// The heap allocations per iteration of a benchmark loop, as a counter.
template <class Frame>
void CountedFrames(benchmark::State& state, Grid& g, Frame frame) {
    const long before = testsupport::AllocationCount();
    long frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(testsupport::AllocationCount() - before) /
        static_cast<double>(frames ? frames : 1);
    state.counters["rows_shown"] = g.list->shownRowCount();
}

void BM_ScrollingFrame(benchmark::State& state) {
    Grid g;
    CountedFrames(state, g, [&] { g.ScrollFrame(); });
}
BENCHMARK(BM_ScrollingFrame)->Unit(benchmark::kMicrosecond);

void BM_FrameAtRest(benchmark::State& state) {
    Grid g;
    CountedFrames(state, g, [&] { g.engine->Tick(); });
}
BENCHMARK(BM_FrameAtRest)->Unit(benchmark::kMicrosecond);

// From the first row to the last, STEP units a frame.
void BM_EndToEnd(benchmark::State& state) {
    for (auto _ : state) {
        Grid g;
        const long before = testsupport::AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        const float end = g.list->maxScrollPosition();
        long frames = 0;
        for (float p = STEP; p < end + STEP; p += STEP, ++frames) {
            g.list->setScrollPosition(std::min(p, end));
            g.engine->Tick();
        }
        if (!g.list->RowViewAt(g.list->rowCount() - 1)) state.SkipWithError("the last row is not shown");
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        const long allocations = testsupport::AllocationCount() - before;
        state.counters["rows"] = g.list->rowCount();
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["row_views_created"] = g.list->rowViewsCreated();
        state.counters["us_per_frame"] = took.count() / static_cast<double>(frames);
        state.counters["allocations_per_frame"] =
            static_cast<double>(allocations) / static_cast<double>(frames);
    }
}
BENCHMARK(BM_EndToEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return keel::bench::RunAndCompare(
        argc, argv,
        {{"frame of a 100,000-item grid list scrolling 40 units vs the same frame at rest",
          "BM_ScrollingFrame", "BM_FrameAtRest"}});
}
