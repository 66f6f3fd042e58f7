// Renderer benchmark: one software-rendered frame of the demo's list window (its layout from the
// demo package's bundle, filled with the twelve items its script adds) at 1280 x 720, against
// the limit of a frame: clearing a surface of the same size and copying a full picture into it.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/comparison.h"
#include "platform/engine/asset_bundle.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object_template.h"
#include "platform/engine/instantiate.h"
#include "platform/engine/log.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/screen.h"
#include "platform/render/scene_renderer.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/image.h"
#include "platform/uikit/text.h"
#include "shell/boot/shell_components.h"

namespace {

using namespace keel::engine;
using namespace keel::uikit;

constexpr int WIDTH = 1280, HEIGHT = 720;
constexpr int ITEMS = 12;

RectTransform* Rt(GameObject* go) {
    return static_cast<RectTransform*>(go->transform());
}

// The list window as the demo shows it: the layout from the bundle, the script's items added.
struct ListWindow {
    std::unique_ptr<Engine> engine;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<keel::render::SceneRenderer> scene;

    ListWindow() {
        Log::SetStderr(false);
        Screen::SetSize(WIDTH, HEIGHT);
        engine = std::make_unique<Engine>(std::make_unique<ManualClock>(0.02));
        keel::shell::RegisterShellComponents();  // every component the demo's layouts use
        GameObject* root = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
        root->AddComponent<Canvas>();
        AssetBundle* bundle = AssetBundle::LoadFromFile(std::string(KEEL_DEMO_PACKAGE) + "/assets/data/ui_list");
        auto* tpl = bundle ? bundle->LoadAsset<GameObjectTemplate>("Assets/Res/prefabs/ui/List.prefab") : nullptr;
        if (!tpl) {
            std::fprintf(stderr, "render bench: the demo package's ui_list bundle is missing (%s)\n",
                         KEEL_DEMO_PACKAGE);
            std::exit(1);
        }
        GameObject* window = Instantiate(*tpl, root->transform(), false);
        window->transform()->Find("Title")->gameObject()->GetComponent<Text>()->setText("Welcome, Ada");
        Transform* content = window->transform()->Find("Scroll/Viewport/Content");
        for (int i = 1; i <= ITEMS; ++i) {
            GameObject* item = GameObject::Create("Item" + std::to_string(i), GameObject::TransformKind::Rect);
            item->transform()->SetParent(content, false);
            Rt(item)->setSizeDelta({0, 64});
            item->AddComponent<keel::uikit::Image>()->setColor({0.35f, 0.45f, 0.7f, 1});
            GameObject* label = GameObject::Create("Label", GameObject::TransformKind::Rect);
            label->transform()->SetParent(item->transform(), false);
            Rt(label)->setAnchorMin({0, 0});
            Rt(label)->setAnchorMax({1, 1});
            Rt(label)->setSizeDelta({-20, 0});
            auto* text = label->AddComponent<Text>();
            text->setText("Item " + std::to_string(i));
            text->setFontSize(26);
        }
        engine->Tick();
        surface = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGBA32);
        sdl = SDL_CreateSoftwareRenderer(surface);
        scene = std::make_unique<keel::render::SceneRenderer>(sdl);
    }
    ~ListWindow() {
        scene.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
        engine.reset();
    }
};

void BM_ListWindowFrame(benchmark::State& state) {
    ListWindow w;
    w.scene->DrawFrame();  // textures uploaded, glyphs drawn: the steady state follows
    SDL_RenderFlush(w.sdl);
    for (auto _ : state) {
        w.scene->DrawFrame();
        SDL_RenderFlush(w.sdl);
        benchmark::DoNotOptimize(w.surface->pixels);
    }
}
BENCHMARK(BM_ListWindowFrame)->Unit(benchmark::kMillisecond);

void BM_ClearAndCopySurface(benchmark::State& state) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(picture, nullptr, SDL_MapRGBA(picture->format, 40, 60, 90, 255));
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    for (auto _ : state) {
        SDL_FillRect(target, nullptr, 0);
        SDL_BlitSurface(picture, nullptr, target, nullptr);
        benchmark::DoNotOptimize(target->pixels);
    }
    SDL_FreeSurface(picture);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_ClearAndCopySurface)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return keel::bench::RunAndCompare(
        argc, argv,
        {{"software frame of the demo list window vs clearing and copying a 1280x720 surface",
          "BM_ListWindowFrame", "BM_ClearAndCopySurface", 0}});
}
