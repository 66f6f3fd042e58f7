// The immediate-mode GUI pass, headless: pointer input reaches the GUI, a failing OnGUI loses
// only its own frame, scroll views keep and take positions, and the scene renderer's overlay
// draws the GUI on a software renderer.
#include "platform/uikit/gui_pass.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/engine/input.h"
#include "platform/engine/screen.h"
#include "platform/render/scene_renderer.h"
#include "tests/platform/engine/engine_fixture.h"

using namespace keel::engine;
using keel::uikit::GuiBehaviour;

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

struct Gui : GuiBehaviour {
    std::function<void()> draw;
    void OnGUI() override { draw(); }
};

class GuiPassTest : public keel::testing::EngineTest {
protected:
    GuiPassTest() {
        Input::Reset();
        Screen::SetSize(WIDTH, HEIGHT);
    }
    ~GuiPassTest() override { Input::Reset(); }

    Gui* AddGui(const std::string& name, std::function<void()> draw) {
        Gui* gui = GameObject::Create(name)->AddComponent<Gui>();
        gui->draw = std::move(draw);
        return gui;
    }

    // A window at the top left holding a 200x100 button "press"; counts its presses.
    Gui* AddButtonWindow(int* presses) {
        return AddGui("Buttons", [presses] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(300, 200));
            ImGui::Begin("buttons", nullptr, ImGuiWindowFlags_NoDecoration);
            if (ImGui::Button("press", ImVec2(200, 100))) ++*presses;
            ImGui::End();
        });
    }

    // Press and release at a point given from the top left, as the GUI places things.
    void ClickFromTop(float x, float yFromTop) { ClickScreen({x, HEIGHT - yFromTop}); }
};

TEST_F(GuiPassTest, PointerPressesReachTheGuiOfActiveComponentsOnly) {
    int presses = 0;
    Gui* gui = AddButtonWindow(&presses);
    eng().RunFrames(2);
    ClickFromTop(100, 50);
    EXPECT_EQ(presses, 1);
    ClickFromTop(100, 150);  // below the button, in the window
    EXPECT_EQ(presses, 1);
    gui->setEnabled(false);
    bool drawn = false;
    gui->draw = [&drawn] { drawn = true; };
    eng().RunFrames(2);
    EXPECT_FALSE(drawn);
    gui->setEnabled(true);
    eng().Tick();
    EXPECT_TRUE(drawn);
}

TEST_F(GuiPassTest, AFailingOnGuiLosesOnlyItsOwnCall) {
    AddGui("Broken", [] {
        ImGui::Begin("broken");
        ImGui::BeginChild("inner", ImVec2(50, 50));
        throw std::runtime_error("gui failed");
    });
    int presses = 0;
    AddButtonWindow(&presses);
    eng().RunFrames(2);
    EXPECT_TRUE(LoggedContaining("OnGUI: gui failed"));
    ClickFromTop(100, 50);
    EXPECT_EQ(presses, 1);
}

TEST_F(GuiPassTest, ScrollViewsFollowTheWheelAndTakeANewPosition) {
    Vec2 position{};
    AddGui("Scroller", [&position] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 300));
        ImGui::Begin("scroller", nullptr, ImGuiWindowFlags_NoDecoration);
        keel::uikit::GuiBeginScrollView("list", position, {0, 0});
        for (int i = 0; i < 100; ++i) ImGui::Text("line %d", i);
        position = keel::uikit::GuiEndScrollView();
        ImGui::End();
    });
    Input::InjectPointerMove({150, HEIGHT - 150.0f});
    eng().RunFrames(2);
    EXPECT_EQ(position.y, 0);
    Input::InjectScroll({0, -2});  // towards the end
    eng().RunFrames(2);
    const float scrolled = position.y;
    EXPECT_GT(scrolled, 0);
    eng().RunFrames(2);
    EXPECT_EQ(position.y, scrolled);  // passed back unchanged, it stays
    position = {0, 40};
    eng().RunFrames(2);
    EXPECT_EQ(position.y, 40);
}

TEST_F(GuiPassTest, LabelsGainTheCharactersTheFontLacked) {
    bool hasGlyph = false;
    AddGui("Label", [&hasGlyph] {
        ImGui::Begin("label");
        keel::uikit::GuiLabel("更新完成 done", {});
        hasGlyph = ImGui::GetFont()->FindGlyphNoFallback(0x66F4) != nullptr;  // 更
        ImGui::End();
    });
    eng().RunFrames(2);  // the atlas is made again before the next frame
    EXPECT_TRUE(hasGlyph);
}

TEST_F(GuiPassTest, TheOverlayDrawsTheGuiOnASoftwareRenderer) {
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGBA32), SDL_FreeSurface);
    ASSERT_TRUE(surface);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface.get());
    ASSERT_TRUE(sdl);
    auto pixel = [&](int x, int y) {
        return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
    };
    {
        keel::render::SceneRenderer renderer(sdl);
        int presses = 0;
        Gui* gui = AddButtonWindow(&presses);
        gui->setEnabled(false);
        eng().Tick();
        renderer.DrawFrame();
        const uint32_t without = pixel(100, 50);
        gui->setEnabled(true);
        eng().RunFrames(2);
        renderer.DrawFrame();
        EXPECT_NE(pixel(100, 50), without);   // the button
        EXPECT_EQ(pixel(500, 400), without);  // outside the GUI's window
    }
    SDL_DestroyRenderer(sdl);
}

}  // namespace
