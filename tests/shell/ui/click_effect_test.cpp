// ClickEffect: a touch moves the effect's root there and bursts its particles; the point goes
// through the canvas's world camera when it has one.
#include "shell/ui/click_effect.h"

#include <gtest/gtest.h>

#include "platform/engine/camera.h"
#include "platform/engine/input.h"
#include "tests/shell/ui/ui_fixture.h"

namespace keel::testing {
namespace {

using shell::ClickEffect;

class ClickEffectTest : public UiTest {
protected:
    ClickEffectTest() {
        engine::Input::Reset();
        root = AddUi("Burst", {0, 0}, {10, 10});
        root->SetActive(false);
        particles = root->AddComponent<engine::ParticleSystem>();
        particles->m_Burst = 8;
        particles->m_Rate = 0;
        effect = AddUi("Clicks", {0, 0}, {0, 0})->AddComponent<ClickEffect>();
        effect->_root = root;
        effect->_partical = particles;
        eng().Tick();
    }
    ~ClickEffectTest() override { engine::Input::Reset(); }

    engine::GameObject* root = nullptr;
    engine::ParticleSystem* particles = nullptr;
    ClickEffect* effect = nullptr;
};

TEST_F(ClickEffectTest, TouchDownMovesTheRootThereAndBursts) {
    engine::Input::InjectPointerMove({300, 200});
    eng().Tick();
    EXPECT_FALSE(root->activeSelf());  // no press, nothing

    engine::Input::InjectPointerDown({300, 200});
    eng().Tick();
    EXPECT_TRUE(root->activeSelf());
    EXPECT_EQ(root->transform()->localPosition(), (engine::Vec3{300, 200, 0}));  // no camera
    EXPECT_TRUE(particles->isPlaying());
    EXPECT_EQ(particles->particleCount(), 8);

    eng().Tick();  // held, not pressed again
    EXPECT_EQ(particles->particleCount(), 8);
    engine::Input::InjectPointerUp({300, 200});
    engine::Input::InjectPointerDown({500, 100});
    eng().Tick();
    EXPECT_EQ(root->transform()->localPosition(), (engine::Vec3{500, 100, 0}));
    EXPECT_EQ(particles->particleCount(), 16);
}

TEST_F(ClickEffectTest, WorldCameraMapsTheScreenIntoTheCanvasRectangle) {
    auto* camera = engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
    camera->transform()->setPosition({0, 0, -10});
    auto* ui = canvas->GetComponent<uikit::Canvas>();
    ui->renderMode = uikit::CanvasRenderMode::ScreenCamera;
    ui->worldCamera = camera;
    eng().Tick();
    // The canvas covers the screen around its centred pivot.
    const engine::Vec2 centre = effect->ScreenToUICoordinate({640, 360});
    const engine::Vec2 right = effect->ScreenToUICoordinate({740, 300});
    EXPECT_NEAR(centre.x, 0, 1e-3f);
    EXPECT_NEAR(centre.y, 0, 1e-3f);
    EXPECT_NEAR(right.x, 100, 1e-3f);
    EXPECT_NEAR(right.y, -60, 1e-3f);

    canvas->setName("Other");  // no "Canvas": the point as it came
    EXPECT_EQ(effect->ScreenToUICoordinate({740, 300}), (engine::Vec2{740, 300}));
}

}  // namespace
}  // namespace keel::testing
