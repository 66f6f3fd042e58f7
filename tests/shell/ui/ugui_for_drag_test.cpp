// UGUIForDrag through the real event system: the translucent copy under "Canvas", its moves,
// the end-of-drag point, the sprite hand-over on a drop, and items that may not be dragged.
#include "shell/ui/ugui_for_drag.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/engine/input.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/event_system.h"
#include "tests/shell/ui/ui_fixture.h"

namespace keel::testing {
namespace {

using engine::Vec2;

// The fixture holds a draggable item with child images, a slot that takes drops, and the list of
// reported end points. Tests drive it with injected pointer input and look at the copy through the
// component's own handle.
class UGUIForDragTest : public UiTest {
protected:
    UGUIForDragTest() {
        itemImage = AddImage("Item", {200, 200}, {100, 40}, {1, 0, 0, 1});
        item = itemImage->gameObject();
        // A scale other than one makes it visible whether the copy takes over the item's scale;
        // the drag test expects it at one.
        item->transform()->setLocalScale({2, 2, 1});
        AddImage("Icon", {200, 200}, {20, 20}, {0, 1, 0, 1}, item);
        // One active and one inactive child let a test tell which parts of the copy become
        // translucent.
        AddImage("Hidden", {200, 200}, {20, 20}, {0, 0, 1, 1}, item)->gameObject()->SetActive(false);
        itemImage->setSprite(MakeSprite("gem"));
        drag = item->AddComponent<shell::UGUIForDrag>();
        // Collecting the points in a list also shows how often the delegate ran, so a second call
        // for one drag would be noticed.
        drag->setEndDragDelegate([this](Vec2 v) { ends.push_back(v); });
        target = AddImage("Slot", {600, 200}, {100, 40});
        target->setSprite(MakeSprite("empty"));
        // The receiving side needs the component too: its OnDrop is what takes over the sprite.
        target->gameObject()->AddComponent<shell::UGUIForDrag>();
        eng().Tick();
    }

    // Presses at from, moves to `to` in steps frames and releases there; calls during(i) after
    // each move's frame.
    template <class F>
    void DragThrough(Vec2 from, Vec2 to, int steps, F during) {
        engine::Input::InjectPointerDown(from);
        // The press gets a frame of its own, so the system sees the pointer down at the item
        // before it sees any movement.
        eng().Tick();
        for (int i = 1; i <= steps; ++i) {
            // Counting from 1 makes the last move land exactly on the target. From x 200 to 600 in
            // four steps the pointer visits 300, 400, 500 and 600.
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            engine::Input::InjectPointerMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
            eng().Tick();
            during(i);
        }
        engine::Input::InjectPointerUp(to);
        eng().Tick();
        eng().Tick();  // the copy's destruction takes effect at the end of a frame
    }

    engine::GameObject* Copy() const {
        // The handle is empty outside a drag and once the copy is destroyed, so callers must
        // expect null.
        engine::Transform* t = drag->prefabTran.Get();
        return t ? t->gameObject() : nullptr;
    }

    uikit::Image* itemImage = nullptr;
    engine::GameObject* item = nullptr;
    shell::UGUIForDrag* drag = nullptr;
    uikit::Image* target = nullptr;
    std::vector<Vec2> ends;
};

TEST_F(UGUIForDragTest, DragMovesATranslucentCopyAndTheDropTakesTheSprite) {
    // The optional tells "no copy seen yet" from "the copy seen is gone", which an empty handle
    // alone could not.
    std::optional<engine::Handle<engine::GameObject>> copy;
    DragThrough({200, 200}, {600, 200}, 4, [&](int) {
        engine::GameObject* c = Copy();
        ASSERT_NE(c, nullptr);
        // Taken on the first move, then compared on the later ones, so a copy made anew for each
        // move would fail.
        if (!copy) copy = engine::Handle<engine::GameObject>(c);
        EXPECT_EQ(c, copy->Get()) << "one copy for the whole drag";
        // Parented to the canvas and not to the item, the copy does not follow the item's scale of
        // 2.
        EXPECT_EQ(c->parentObject(), canvas);
        EXPECT_EQ(c->transform()->localScale(), (engine::Vec3{1, 1, 1}));
        const Vec2 pointer = uikit::EventSystem::current()->pointer().position;
        EXPECT_FLOAT_EQ(c->transform()->position().x, pointer.x);
        EXPECT_FLOAT_EQ(c->transform()->position().y, pointer.y);
    });
    ASSERT_TRUE(copy.has_value());
    EXPECT_FALSE(copy->Get()) << "the copy is destroyed when the drag ends";
    EXPECT_FALSE(drag->prefabTran);
    // The canvas covers the 1280x720 screen with its pivot in the middle.
    ASSERT_EQ(ends.size(), 1u);
    // The reported point is measured from the middle of the canvas: 600 - 640 = -40 across and 200
    // - 360 = -160 up.
    EXPECT_FLOAT_EQ(ends[0].x, 600 - 640);
    EXPECT_FLOAT_EQ(ends[0].y, 200 - 360);
    EXPECT_EQ(target->sprite()->name(), "gem");
    EXPECT_EQ(itemImage->color().a, 1) << "the item itself stays opaque";
}

TEST_F(UGUIForDragTest, CopyIsTranslucentAndLetsThePointerThrough) {
    DragThrough({200, 200}, {600, 200}, 2, [&](int step) {
        // One look during the drag is enough; the first of the two moves puts the pointer at x
        // 400, between the item and the slot.
        if (step != 1) return;
        engine::GameObject* c = Copy();
        ASSERT_NE(c, nullptr);
        const engine::Color root = c->GetComponent<uikit::Image>()->color();
        EXPECT_EQ(root.r, 1);
        EXPECT_EQ(root.g, 0);
        // The red of the item is kept and only the alpha changes, from 1 to 0.7.
        EXPECT_FLOAT_EQ(root.a, 0.7f);
        EXPECT_FLOAT_EQ(c->transform()->Find("Icon")->gameObject()->GetComponent<uikit::Image>()->color().a, 0.7f);
        EXPECT_EQ(c->transform()->Find("Hidden")->gameObject()->GetComponent<uikit::Image>()->color().a, 1)
            << "inactive parts keep their colour";
        auto* group = c->GetComponent<uikit::CanvasGroup>();
        ASSERT_NE(group, nullptr);
        // The copy stays under the pointer for the whole drag. If it blocked raycasts, the slot
        // beneath it would not get the drop.
        EXPECT_FALSE(group->blocksRaycasts);
        // The pointer sits on the copy, yet the raycast finds what lies below it.
        const Vec2 pointer = uikit::EventSystem::current()->pointer().position;
        // Going up through the parents also catches a hit on a child of the copy, such as the
        // icon.
        for (const uikit::RaycastHit& hit : uikit::EventSystem::current()->RaycastAll(pointer))
            for (engine::GameObject* g = hit.gameObject.Get(); g; g = g->parentObject())
                EXPECT_NE(g, c) << "the copy is hit";
    });
}

TEST_F(UGUIForDragTest, NoDragMakesNoCopyButStillReportsTheEnd) {
    drag->drag = false;
    // Checked after every move, so a copy that appeared for a single frame would be noticed.
    DragThrough({200, 200}, {600, 200}, 3, [&](int) { EXPECT_EQ(Copy(), nullptr); });
    EXPECT_EQ(item->transform()->position().x, 200) << "nothing moves";
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FLOAT_EQ(ends[0].x, -40);
    // The release still happens over the slot, so it is the drag flag of the item that keeps the
    // sprite from being handed over.
    EXPECT_EQ(target->sprite()->name(), "empty") << "an item that may not drag hands over nothing";
}

TEST_F(UGUIForDragTest, DropTakesTheSpriteOfAnyDraggedImage) {
    uikit::PointerEvent event;
    // A dragged image without a UGUIForDrag hands its sprite over.
    uikit::Image* plain = AddImage("Plain", {900, 500}, {50, 50});
    plain->setSprite(MakeSprite("plain"));
    // The event is built by hand and given to OnDrop directly, so the outcome depends on
    // pointerDrag alone and not on a real drag.
    event.pointerDrag = plain->gameObject();
    target->gameObject()->GetComponent<shell::UGUIForDrag>()->OnDrop(event);
    EXPECT_EQ(target->sprite()->name(), "plain");
    // No dragged object, or no image on it: nothing changes.
    event.pointerDrag = {};
    target->gameObject()->GetComponent<shell::UGUIForDrag>()->OnDrop(event);
    event.pointerDrag = AddUi("Bare", {10, 10}, {5, 5});
    target->gameObject()->GetComponent<shell::UGUIForDrag>()->OnDrop(event);
    // One check serves both calls above: either of them clearing or replacing the sprite would
    // show here.
    EXPECT_EQ(target->sprite()->name(), "plain");
}

TEST_F(UGUIForDragTest, EndWithoutAHandlerIsSilent) {
    // This takes away the delegate set in the constructor. The drop does not depend on it, so the
    // sprite still changes hands.
    drag->setEndDragDelegate(nullptr);
    DragThrough({200, 200}, {600, 200}, 2, [](int) {});
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(target->sprite()->name(), "gem");
}

TEST_F(UGUIForDragTest, IsSameMessageComparesTags) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // The tags must match exactly: upper and lower case differ, two empty tags count as the same,
    // and an empty one matches no other.
    for (const Case& c : {Case{"gem", "gem", true}, Case{"", "", true}, Case{"gem", "Gem", false},
                          Case{"gem", "", false}}) {
        drag->matching = c.a;
        auto* other = target->gameObject()->GetComponent<shell::UGUIForDrag>();
        other->matching = c.b;
        EXPECT_EQ(drag->IsSameMessage(*other), c.same) << c.a << " / " << c.b;
        // Asked from both sides, because the answer must not depend on which of the two items is
        // the caller.
        EXPECT_EQ(other->IsSameMessage(*drag), c.same) << c.b << " / " << c.a;
    }
}

}  // namespace
}  // namespace keel::testing
