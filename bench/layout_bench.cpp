// Layout benchmark: one rebuild of a 1,000-item vertical list (padding, spacing, widths set by
// the group, heights kept, a fitter sizing the content) against a plain loop that writes the
// same 1,000 rectangles straight into the rect transforms.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/comparison.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/rect_transform.h"
#include "platform/uikit/layout.h"

namespace {

using namespace keel::engine;
using keel::uikit::ContentSizeFitter;
using keel::uikit::FitMode;
using keel::uikit::LayoutRebuilder;
using keel::uikit::VerticalLayoutGroup;

constexpr int ITEMS = 1000;
// These are whole numbers, so the list height they give, 2 * 10 + 1000 * 40 + 999 * 4 = 44016, is
// exact in float.
constexpr float WIDTH = 400, ITEM_HEIGHT = 40, SPACING = 4, PAD = 10;

// The cast is unchecked, so go must have been created with TransformKind::Rect, as everything in
// MakeList is.
RectTransform* RectOf(GameObject* go) {
    return static_cast<RectTransform*>(go->transform());
}

GameObject* MakeList() {
    GameObject* content = GameObject::Create("Content", GameObject::TransformKind::Rect);
    RectOf(content)->setPivot({0, 1});
    // The starting height of 100 is far from the final 44016, so the height check after the
    // rebuild loop cannot pass on an untouched list.
    RectOf(content)->setSizeDelta({WIDTH, 100});
    for (int i = 0; i < ITEMS; ++i) {
        GameObject* item = GameObject::Create("Item", GameObject::TransformKind::Rect);
        item->transform()->SetParent(content->transform(), false);
        RectOf(item)->setSizeDelta({100, ITEM_HEIGHT});
    }
    return content;
}

// Declared ahead of the engine so that its start-up is silent too; nothing turns stderr logging
// back on afterwards.
struct Quiet {
    Quiet() { Log::SetStderr(false); }
};

void BM_LayoutRebuild1000(benchmark::State& state) {
    Quiet quiet;
    Engine engine(std::make_unique<ManualClock>(1.0 / 60));
    GameObject* content = MakeList();
    auto* list = content->AddComponent<VerticalLayoutGroup>();
    // Padding is given in ints; a fractional PAD would be cut here but not in the expected height
    // below.
    list->setPadding({int(PAD), int(PAD), int(PAD), int(PAD)});
    list->setSpacing(SPACING);
    list->setChildForceExpandHeight(false);
    content->AddComponent<ContentSizeFitter>()->setVerticalFit(FitMode::PreferredSize);
    for (auto _ : state) LayoutRebuilder::ForceRebuild(RectOf(content));
    // Checked once after the timed loop; the exact float comparison works because every term is a
    // whole number.
    if (RectOf(content)->rect().height != 2 * PAD + ITEMS * ITEM_HEIGHT + (ITEMS - 1) * SPACING)
        state.SkipWithError("the list was not laid out");
    // One item is one whole rebuild, not one of the 1,000 rectangles.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LayoutRebuild1000)->Unit(benchmark::kMicrosecond);

void BM_WriteRects1000(benchmark::State& state) {
    Quiet quiet;
    Engine engine(std::make_unique<ManualClock>(1.0 / 60));
    GameObject* content = MakeList();
    for (auto _ : state) {
        RectTransform* rt = RectOf(content);
        rt->SetSizeWithCurrentAnchors(1, 2 * PAD + ITEMS * ITEM_HEIGHT + (ITEMS - 1) * SPACING);
        // y is the distance from the list's top edge down to the current item's top.
        float y = PAD;
        for (int i = 0; i < rt->childCount(); ++i) {
            auto* child = static_cast<RectTransform*>(rt->GetChild(i));
            child->setAnchorMin({0, 1});
            child->setAnchorMax({0, 1});
            child->setSizeDelta({WIDTH - 2 * PAD, ITEM_HEIGHT});
            // The position is that of the item's centre, with y negative going down: the first
            // lands at (200, -30), the second at (200, -74).
            child->setAnchoredPosition({PAD + (WIDTH - 2 * PAD) * 0.5f, -y - ITEM_HEIGHT * 0.5f});
            y += ITEM_HEIGHT + SPACING;
        }
        benchmark::DoNotOptimize(rt);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteRects1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Both names must match the functions registered above.
    return keel::bench::RunAndCompare(
        argc, argv,
        {{"layout rebuild of a 1,000-item vertical list vs writing the 1,000 rects in a loop",
          "BM_LayoutRebuild1000", "BM_WriteRects1000", 20.0}});
}
