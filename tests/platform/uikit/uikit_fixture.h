#pragma once
// Test fixture: an engine on a manual clock with a 1280x720 screen and a screen-overlay root
// "Canvas", helpers to place rect objects, and pointer gestures through engine::Input.

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/input.h"
#include "platform/engine/screen.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/event_system.h"
#include "platform/uikit/image.h"
#include "platform/uikit/uikit_components.h"
#include "tests/platform/engine/engine_fixture.h"

namespace keel::testing {

using namespace keel::engine;
using namespace keel::uikit;
using keel::uikit::Image;  // not the engine's pixel buffer

// Where a rect sits in its parent.
struct Place {
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
    Vec2 size{100, 100}, pos{0, 0};
};

class UiTest : public EngineTest {
protected:
    UiTest() {
        Input::Reset();
        Screen::SetSize(1280, 720);
        RegisterUikitComponents();
        root = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
        canvas = root->AddComponent<Canvas>();
    }
    ~UiTest() override { Input::Reset(); }

    static RectTransform* Rt(GameObject* go) { return static_cast<RectTransform*>(go->transform()); }

    GameObject* Make(const std::string& name, GameObject* parent, Place p = {}) {
        GameObject* go = GameObject::Create(name, GameObject::TransformKind::Rect);
        go->transform()->SetParent(parent->transform(), false);
        RectTransform* rt = Rt(go);
        rt->setAnchorMin(p.anchorMin);
        rt->setAnchorMax(p.anchorMax);
        rt->setPivot(p.pivot);
        rt->setSizeDelta(p.size);
        rt->setAnchoredPosition(p.pos);
        return go;
    }
    // A bottom-left-anchored box of size at pos (canvas units) under parent.
    GameObject* Box(const std::string& name, GameObject* parent, Rect r) {
        return Make(name, parent, {{0, 0}, {0, 0}, {0, 0}, r.Size(), r.Min()});
    }
    template <class G = Graphic>
    G* BoxGraphic(const std::string& name, GameObject* parent, Rect r) {
        return Box(name, parent, r)->template AddComponent<G>();
    }

    // One frame each: press at a, move through each point, release at the last.
    void Press(Vec2 p) {
        Input::InjectPointerDown(p);
        eng().Tick();
    }
    void Move(Vec2 p) {
        Input::InjectPointerMove(p);
        eng().Tick();
    }
    void Release(Vec2 p) {
        Input::InjectPointerUp(p);
        eng().Tick();
    }
    void Tap(Vec2 p) {
        Press(p);
        Release(p);
    }

    GameObject* root = nullptr;
    Canvas* canvas = nullptr;
};

}  // namespace keel::testing
