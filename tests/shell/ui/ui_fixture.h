#pragma once
// Test fixture for the UI components of the shell: an engine on the manual clock, the event
// system, and the root "Canvas" (a screen-overlay canvas over the 1280x720 screen) to put UI
// objects on.

#include <memory>
#include <string>

#include "platform/engine/assets.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/screen.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/image.h"
#include "platform/uikit/uikit_components.h"
#include "shell/ui/drag_input_components.h"
#include "shell/ui/visual_effect_components.h"
#include "tests/platform/engine/engine_fixture.h"

namespace keel::testing {

class UiTest : public EngineTest {
protected:
    explicit UiTest(double dt = 0.02) : EngineTest(dt) {
        uikit::RegisterUikitComponents();
        shell::RegisterDragInputComponents();
        shell::RegisterVisualEffectComponents();
        engine::Screen::SetSize(1280, 720);
        canvas = engine::GameObject::Create("Canvas", engine::GameObject::TransformKind::Rect);
        canvas->AddComponent<uikit::Canvas>();
        eng().Tick();  // the canvas takes the screen's size
    }

    // A UI object under parent (the canvas by default) centred at the screen point, w x h pixels.
    engine::GameObject* AddUi(const std::string& name, engine::Vec2 centre, engine::Vec2 size,
                              engine::GameObject* parent = nullptr) {
        engine::GameObject* go =
            engine::GameObject::Create(name, engine::GameObject::TransformKind::Rect);
        auto* rt = static_cast<engine::RectTransform*>(go->transform());
        rt->SetParent((parent ? parent : canvas)->transform(), false);
        rt->setAnchorMin({0, 0});
        rt->setAnchorMax({0, 0});
        rt->setSizeDelta(size);
        rt->setAnchoredPosition(centre);
        return go;
    }
    // A UI object with an image of colour c.
    uikit::Image* AddImage(const std::string& name, engine::Vec2 centre, engine::Vec2 size,
                           engine::Color c = {1, 1, 1, 1}, engine::GameObject* parent = nullptr) {
        auto* image = AddUi(name, centre, size, parent)->AddComponent<uikit::Image>();
        image->setColor(c);
        return image;
    }
    // A sprite of its own 4x4 image, owned by the test.
    engine::Sprite* MakeSprite(const std::string& name) {
        m_sprites.push_back(std::make_unique<engine::Sprite>(
            name, std::make_shared<engine::Image>(), engine::Rect{0, 0, 4, 4}));
        return m_sprites.back().get();
    }

    engine::GameObject* canvas = nullptr;

private:
    std::vector<std::unique_ptr<engine::Sprite>> m_sprites;
};

}  // namespace keel::testing
