// The desktop window: SDL video start-up, the renderer choice, the event pump and presenting.
#include "platform/window/desktop_window.h"

#include <cstdlib>

#include "platform/engine/screen.h"

namespace keel::window {

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const std::string& title, std::string* error) {
    // Fingers arrive as touches; SDL's pointer copies of them would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("no display to open a window on (") + SDL_GetError() + ")";
        return nullptr;
    }
    // Without a display SDL falls back to drivers that show nothing; a window no one can see or
    // close would run forever. They are used only when SDL_VIDEODRIVER names them.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        *error = "no display to open a window on (set DISPLAY or WAYLAND_DISPLAY)";
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          engine::Screen::width(), engine::Screen::height(),
                                          SDL_WINDOW_RESIZABLE);
    if (!window) {
        *error = std::string("cannot create the window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        *error = std::string("cannot create a renderer for the window: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_StartTextInput();
    return std::unique_ptr<DesktopWindow>(new DesktopWindow(window, renderer));
}

DesktopWindow::DesktopWindow(SDL_Window* window, SDL_Renderer* renderer)
    : m_window(window), m_renderer(renderer), m_scene(std::make_unique<render::SceneRenderer>(renderer)) {}

DesktopWindow::~DesktopWindow() {
    m_scene.reset();
    SDL_StopTextInput();
    SDL_DestroyRenderer(m_renderer);
    SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool DesktopWindow::PumpEvents() {
    m_input.BeginFrame();
    bool open = true;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (!m_input.Apply(event)) open = false;
    return open;
}

void DesktopWindow::Present() {
    m_scene->DrawFrame();
    SDL_RenderPresent(m_renderer);
}

std::string DesktopWindow::rendererName() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(m_renderer, &info) != 0 || !info.name) return "unknown";
    return info.name;
}

}  // namespace keel::window
