// The update panel on a real canvas: its prompts' buttons answer clicks through the UI event
// system at their places on screen, and the progress bar is a filled image.
#include <gtest/gtest.h>

#include "platform/engine/application.h"
#include "platform/engine/input.h"
#include "platform/engine/preferences.h"
#include "platform/engine/screen.h"
#include "platform/uikit/canvas.h"
#include "shell/boot/boot_scene.h"
#include "shell/update/update_view.h"
#include "tests/platform/engine/engine_fixture.h"

namespace keel::testing {
namespace {

class UpdatePanelTest : public EngineTest {
protected:
    UpdatePanelTest() {
        engine::Preferences::Close();  // values in memory only
        engine::Preferences::DeleteAll();
        engine::Input::Reset();
        engine::Screen::SetSize(1280, 720);
        auto* canvas = engine::GameObject::Create("Canvas", engine::GameObject::TransformKind::Rect);
        canvas->AddComponent<uikit::Canvas>();
        view = shell::BuildUpdatePanel(canvas)->GetComponent<shell::UpdateView>();
        eng().Tick();
    }
    ~UpdatePanelTest() override {
        engine::Input::Reset();
        engine::Preferences::Close();
    }
    void Tap(engine::Vec2 p) {
        engine::Input::InjectPointerDown(p);
        eng().Tick();
        engine::Input::InjectPointerUp(p);
        eng().Tick();
    }
    shell::UpdateView* view = nullptr;
};

TEST_F(UpdatePanelTest, TheAgreementPromptsButtonsAnswerClicksOnScreen) {
    ASSERT_TRUE(view->xieyiPanel->activeSelf());
    // The prompt is 640x320 in the middle of the screen, its buttons 150 units either side of
    // the centre and 100 below it.
    Tap({790, 260});
    EXPECT_TRUE(engine::Application::QuitRequested());
    Tap({490, 260});
    EXPECT_FALSE(view->xieyiPanel->activeSelf());
    EXPECT_TRUE(engine::Preferences::HasKey("xieyi"));
    EXPECT_EQ(view->loadBar->type(), uikit::ImageType::Filled);
    EXPECT_FLOAT_EQ(view->loadBar->fillAmount(), 0);
}

}  // namespace
}  // namespace keel::testing
