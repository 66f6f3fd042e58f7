#pragma once
// Test fixture for the controls: an engine on the manual clock with a screen-overlay canvas of
// 1280x720 pixels, boxes placed in pixels, and pointer and keyboard input through the event
// system, one frame per step.

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/screen.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/controls_components.h"
#include "platform/uikit/event_system.h"
#include "platform/uikit/image.h"
#include "platform/uikit/uikit_components.h"
#include "tests/platform/engine/engine_fixture.h"

namespace keel::testing {

class ControlsTest : public EngineTest {
protected:
    ControlsTest() : EngineTest(0.02) {
        engine::Input::Reset();
        engine::Screen::SetSize(1280, 720);
        uikit::RegisterUikitComponents();
        root = engine::GameObject::Create("Canvas", engine::GameObject::TransformKind::Rect);
        root->AddComponent<uikit::Canvas>();
    }
    ~ControlsTest() override { engine::Input::Reset(); }

    // A child of parent covering x, y, w, h in the parent's rectangle, measured from its lower
    // left corner (on the canvas: screen pixels).
    engine::GameObject* Box(engine::GameObject* parent, const std::string& name, float x, float y,
                            float w, float h) {
        auto* go = engine::GameObject::Create(name, engine::GameObject::TransformKind::Rect);
        go->transform()->SetParent(parent->transform(), false);
        auto* rt = Rt(go);
        rt->setAnchorMin({0, 0});
        rt->setAnchorMax({0, 0});
        rt->setPivot({0, 0});
        rt->setSizeDelta({w, h});
        rt->setAnchoredPosition({x, y});
        return go;
    }
    // A box with an image that takes the pointer, and the control T on it aimed at the image.
    template <class T>
    T* Control(engine::GameObject* parent, const std::string& name, float x, float y, float w,
               float h) {
        engine::GameObject* go = Box(parent, name, x, y, w, h);
        auto* image = go->AddComponent<uikit::Image>();
        T* control = go->AddComponent<T>();
        if constexpr (requires { control->targetGraphic; }) control->targetGraphic = image;
        return control;
    }
    static engine::RectTransform* Rt(engine::GameObject* go) {
        return static_cast<engine::RectTransform*>(go->transform());
    }

    void Frame() { eng().Tick(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Press(engine::Vec2 p) {
        engine::Input::InjectPointerDown(p);
        Frame();
    }
    void MoveTo(engine::Vec2 p) {
        engine::Input::InjectPointerMove(p);
        Frame();
    }
    void Release(engine::Vec2 p) {
        engine::Input::InjectPointerUp(p);
        Frame();
    }
    void Click(engine::Vec2 p) {
        Press(p);
        Release(p);
    }
    // Press at from, move to `to` in equal steps (a frame each), and optionally release there.
    void Drag(engine::Vec2 from, engine::Vec2 to, int steps, bool release = true) {
        Press(from);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            MoveTo(from + (to - from) * t);
        }
        if (release) Release(to);
    }
    void Type(const std::string& utf8) {
        engine::Input::InjectText(utf8);
        Frame();
    }
    void Key(engine::KeyCode key) {
        engine::Input::InjectKey(key);
        Frame();
    }

    engine::GameObject* root = nullptr;
};

}  // namespace keel::testing
