#pragma once
// Test fixture for the controls: the UI fixture's canvas and pointer gestures, plus controls
// aimed at an image, drags over several frames and typing through engine::Input.

#include <string>

#include "platform/uikit/controls_components.h"
#include "platform/uikit/scroll_view.h"
#include "tests/platform/uikit/uikit_fixture.h"

namespace keel::testing {

class ControlsTest : public UiTest {
protected:
    // A box with an image that takes the pointer, and the control T on it aimed at the image.
    template <class T>
    T* Control(const std::string& name, GameObject* parent, Rect r) {
        auto* image = BoxGraphic<Image>(name, parent, r);
        T* control = image->gameObject()->template AddComponent<T>();
        if constexpr (requires { control->targetGraphic; }) control->targetGraphic = image;
        return control;
    }

    // A vertical, clamped scroll view over r (a control on its own image) whose content, of the
    // height given, hangs from the view's top edge across its whole width.
    ScrollView* VerticalScrollView(const std::string& name, GameObject* parent, Rect r,
                                   float contentHeight = 0) {
        auto* view = Control<ScrollView>(name, parent, r);
        view->horizontal = false;
        view->movementType = ScrollView::MovementType::Clamped;
        RectTransform* content = Rt(Box("Content", view->gameObject(), {0, 0, 0, contentHeight}));
        content->setAnchorMin({0, 1});
        content->setAnchorMax({1, 1});
        content->setPivot({0.5f, 1});
        content->setAnchoredPosition({0, 0});
        view->content = content;
        return view;
    }

    void Frame() { eng().Tick(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Press at from, move to `to` in equal steps (a frame each), and release there unless told.
    void Drag(Vec2 from, Vec2 to, int steps, bool release = true) {
        Press(from);
        for (int i = 1; i <= steps; ++i)
            Move(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
        if (release) Release(to);
    }
    void Type(const std::string& utf8) {
        Input::InjectText(utf8);
        Frame();
    }
    void Key(KeyCode key) {
        Input::InjectKey(key);
        Frame();
    }
};

}  // namespace keel::testing
