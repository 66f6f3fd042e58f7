// The pointer event flow driven by engine::Input on the manual clock: press, release and click,
// enter and exit, the drag threshold, drop targets, drags going up the chain, selection, and
// handlers that throw.
#include "platform/uikit/event_system.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/platform/uikit/uikit_fixture.h"

namespace keel::testing {
namespace {

using Names = std::vector<std::string>;
using K = PointerEventKind;

// Notes every event it takes as "object:event" in a shared log, and keeps the last event.
struct Recorder : BaseBehaviour, PointerHandler {
    uint32_t kinds = 0;
    Names* log = nullptr;
    PointerEvent last;
    bool throwOnClick = false;
    GameObject* destroyOnClick = nullptr;

    uint32_t handledEvents() const override { return kinds; }
    void Note(const char* what, PointerEvent* e = nullptr) {
        if (e) last = *e;
        log->push_back(gameObject()->name() + ":" + what);
    }
    void OnPointerDown(PointerEvent& e) override { Note("down", &e); }
    void OnPointerUp(PointerEvent& e) override { Note("up", &e); }
    void OnPointerClick(PointerEvent& e) override {
        if (throwOnClick) throw std::runtime_error("boom");
        Note("click", &e);
        if (destroyOnClick) Engine::DestroyImmediate(destroyOnClick);
    }
    void OnPointerEnter(PointerEvent& e) override { Note("enter", &e); }
    void OnPointerExit(PointerEvent& e) override { Note("exit", &e); }
    void OnInitializeDrag(PointerEvent& e) override { Note("initDrag", &e); }
    void OnBeginDrag(PointerEvent& e) override { Note("beginDrag", &e); }
    void OnDrag(PointerEvent& e) override { Note("drag", &e); }
    void OnEndDrag(PointerEvent& e) override { Note("endDrag", &e); }
    void OnDrop(PointerEvent& e) override { Note("drop", &e); }
    void OnScroll(PointerEvent& e) override { Note("scroll", &e); }
    void OnSelected() override { Note("selected"); }
    void OnDeselected() override { Note("deselected"); }
    void OnSelectedUpdate() override { Note("selectedUpdate"); }
};

class PointerFlow : public UiTest {
protected:
    Recorder* Handler(GameObject* go, std::initializer_list<K> kinds) {
        auto* r = go->AddComponent<Recorder>();
        r->kinds = EventBits(kinds);
        r->log = &log;
        return r;
    }
    // A graphic box that handles kinds.
    Recorder* Target(const std::string& name, GameObject* parent, Rect r,
                     std::initializer_list<K> kinds) {
        return Handler(BoxGraphic(name, parent, r)->gameObject(), kinds);
    }
    Names Take() { return std::exchange(log, {}); }

    Names log;
};

TEST_F(PointerFlow, ClickNeedsTheReleaseOnThePressedHandler) {
    Recorder* btn = Target("btn", root, {0, 0, 100, 100}, {K::Down, K::Up, K::Click});
    BoxGraphic("label", btn->gameObject(), {10, 10, 20, 20});  // a child without handlers

    Tap({20, 20});  // on the label: the button above it takes the press
    EXPECT_EQ(Take(), (Names{"btn:down", "btn:up", "btn:click"}));
    EXPECT_EQ(btn->last.pointerPress.Get(), btn->gameObject());
    EXPECT_EQ(btn->last.rawPointerPress.Get()->name(), "label");
    EXPECT_EQ(btn->last.clickCount, 1);

    Press({50, 50});
    Move({300, 300});
    Release({300, 300});  // released outside: no click
    EXPECT_EQ(Take(), (Names{"btn:down", "btn:up"}));

    Press({300, 300});
    Release({50, 50});  // pressed elsewhere: nothing
    EXPECT_EQ(Take(), (Names{}));

    // Down and up within one frame still make a click; a quick second one counts two.
    eng().RunFrames(20);  // 0.4 s: the earlier click is too old to pair with
    Input::InjectPointerDown({50, 50});
    Input::InjectPointerUp({50, 50});
    eng().Tick();
    Tap({50, 50});
    EXPECT_EQ(Take(), (Names{"btn:down", "btn:up", "btn:click", "btn:down", "btn:up", "btn:click"}));
    EXPECT_EQ(btn->last.clickCount, 2);
}

TEST_F(PointerFlow, EnterAndExitFollowThePointerAcrossTheChain) {
    GameObject* panel = Box("panel", root, {0, 0, 400, 200});
    Handler(panel, {K::Enter, K::Exit});
    Target("a", panel, {0, 0, 100, 100}, {K::Enter, K::Exit});
    Target("b", panel, {200, 0, 100, 100}, {K::Enter, K::Exit});
    Move({50, 50});
    EXPECT_EQ(Take(), (Names{"a:enter", "panel:enter"}));
    Move({60, 50});
    EXPECT_EQ(Take(), (Names{}));
    Move({250, 50});  // the panel stays entered
    EXPECT_EQ(Take(), (Names{"a:exit", "b:enter"}));
    Move({900, 600});
    EXPECT_EQ(Take(), (Names{"b:exit", "panel:exit"}));
}

TEST_F(PointerFlow, DragBeginsPastTheThresholdAndDropsOnTheTargetUnderThePointer) {
    Recorder* item = Target("item", root, {0, 0, 100, 100},
                            {K::Down, K::Click, K::InitializeDrag, K::BeginDrag, K::Drag, K::EndDrag});
    Recorder* target = Target("target", root, {300, 0, 100, 100}, {K::Drop});
    Press({50, 50});
    EXPECT_EQ(Take(), (Names{"item:down", "item:initDrag"}));
    Move({55, 50});  // below the 10-pixel threshold
    EXPECT_EQ(Take(), (Names{}));
    Move({62, 50});
    EXPECT_EQ(Take(), (Names{"item:beginDrag", "item:drag"}));
    EXPECT_EQ(item->last.delta, (Vec2{7, 0}));
    EXPECT_EQ(item->last.pressPosition, (Vec2{50, 50}));
    EXPECT_TRUE(item->last.dragging);
    Move({350, 40});
    EXPECT_EQ(Take(), (Names{"item:drag"}));
    EXPECT_EQ(item->last.position, (Vec2{350, 40}));
    Release({350, 40});
    EXPECT_EQ(Take(), (Names{"target:drop", "item:endDrag"}));  // a drag makes no click
    EXPECT_EQ(target->last.pointerDrag.Get(), item->gameObject());

    // A drag released over nothing ends without a drop, after the last movement.
    Press({50, 50});
    Move({80, 50});
    Release({700, 700});
    EXPECT_EQ(Take(), (Names{"item:down", "item:initDrag", "item:beginDrag", "item:drag",
                             "item:drag", "item:endDrag"}));
}

TEST_F(PointerFlow, ADragGoesUpTheChainAndCancelsThePress) {
    GameObject* scroll = Box("scroll", root, {0, 0, 400, 400});
    Handler(scroll, {K::BeginDrag, K::Drag, K::EndDrag});
    Target("btn", scroll, {0, 0, 100, 100}, {K::Down, K::Up, K::Click});
    Press({50, 50});
    Move({50, 70});
    Move({50, 90});
    Release({50, 90});  // back over the button, yet no click
    EXPECT_EQ(Take(), (Names{"btn:down", "scroll:beginDrag", "btn:up", "scroll:drag",
                             "scroll:drag", "scroll:endDrag"}));
    // Without moving, the button keeps its click.
    Tap({50, 50});
    EXPECT_EQ(Take(), (Names{"btn:down", "btn:up", "btn:click"}));
}

TEST_F(PointerFlow, PressCameraAndPositionsOnACameraCanvas) {
    auto* cam = GameObject::Create("Main Camera")->AddComponent<Camera>();
    cam->transform()->setPosition({0, 0, -10});
    canvas->renderMode = CanvasRenderMode::ScreenCamera;
    canvas->planeDistance = 10;  // no world camera: the main one
    Recorder* btn = Target("btn", root, {0, 0, 100, 100}, {K::Down});
    Press({30, 40});
    ASSERT_EQ(Take(), (Names{"btn:down"}));
    EXPECT_EQ(btn->last.pressEventCamera.Get(), cam);
    EXPECT_EQ(btn->last.pressPosition, (Vec2{30, 40}));
    EXPECT_EQ(btn->last.pressHit.graphic.Get(), btn->GetComponent<Graphic>());
}

TEST_F(PointerFlow, SelectionFollowsPressesAndUpdatesEveryFrame) {
    Recorder* field = Target("field", root, {0, 0, 100, 100}, {K::Select});
    Target("other", root, {200, 0, 100, 100}, {K::Down});
    Press({50, 50});
    EXPECT_EQ(EventSystem::current()->selectedObject(), field->gameObject());
    EXPECT_EQ(Take(), (Names{"field:selected", "field:selectedUpdate"}));
    Release({50, 50});
    eng().Tick();
    EXPECT_EQ(Take(), (Names{"field:selectedUpdate", "field:selectedUpdate"}));
    Press({250, 50});  // a press elsewhere moves the selection away
    EXPECT_EQ(Take(), (Names{"field:deselected", "other:down"}));
    EXPECT_EQ(EventSystem::current()->selectedObject(), nullptr);
}

TEST_F(PointerFlow, AThrowingHandlerIsLoggedAndTheOthersRun) {
    Recorder* bad = Target("btn", root, {0, 0, 100, 100}, {K::Down, K::Click});
    bad->throwOnClick = true;
    Handler(bad->gameObject(), {K::Click});  // a second handler on the same object
    Tap({50, 50});
    EXPECT_EQ(Take(), (Names{"btn:down", "btn:click"}));
    EXPECT_TRUE(Logged("OnPointerClick of btn: boom"));
    Tap({50, 50});  // the system carries on
    EXPECT_EQ(Take(), (Names{"btn:down", "btn:click"}));
}

TEST_F(PointerFlow, AWindowClosedByItsOwnButtonLeavesNothingBehind) {
    GameObject* window = Box("window", root, {0, 0, 400, 400});
    Recorder* close = Target("close", window, {0, 0, 100, 100}, {K::Down, K::Up, K::Click, K::Exit});
    close->destroyOnClick = window;
    Target("below", root, {0, 0, 100, 100}, {K::Enter, K::Down})
        ->gameObject()->transform()->SetAsFirstSibling();
    Tap({50, 50});
    EXPECT_EQ(Take(), (Names{"close:down", "close:up", "close:click"}));
    Move({52, 50});  // what lay under the window now takes the pointer
    EXPECT_EQ(Take(), (Names{"below:enter"}));
    Press({52, 50});
    EXPECT_EQ(Take(), (Names{"below:down"}));
}

TEST_F(PointerFlow, ScrollGoesToTheNearestScrollHandler) {
    GameObject* list = Box("list", root, {0, 0, 400, 400});
    Handler(list, {K::Scroll});
    BoxGraphic("row", list, {0, 0, 100, 100});
    Move({50, 50});
    Input::InjectScroll({0, -3});
    eng().Tick();
    EXPECT_EQ(Take(), (Names{"list:scroll"}));
    eng().Tick();  // a scroll lasts one frame
    EXPECT_EQ(Take(), (Names{}));
}

}  // namespace
}  // namespace keel::testing
