#pragma once
// DesktopWindow: the window of `keel run --window`: an SDL window of the engine's screen size
// (resizing it resizes the screen), an accelerated renderer with vsync (the software renderer
// when there is none), the window's events handed to engine::Input each frame, and the scene
// drawn by the scene renderer and shown.
//
//   std::string error;
//   auto window = DesktopWindow::Open("Keel", &error);    // nullptr + error without a display
//   while (window->PumpEvents()) { engine.Tick(); window->Present(); }
//
// Main thread only. The window owns its SDL window, renderer and scene renderer.

#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "platform/render/scene_renderer.h"
#include "platform/window/window_input.h"

namespace keel::window {

class DesktopWindow {
public:
    // The window, or nullptr with *error saying why (no display, no renderer).
    static std::unique_ptr<DesktopWindow> Open(const std::string& title, std::string* error);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Hands the events that arrived since the last call to the engine's input (seen by the next
    // frame); false once the window was asked to close.
    bool PumpEvents();
    // Draws the current scene with its overlays and shows it.
    void Present();

    SDL_Window* sdl() const { return m_window; }
    // The renderer's name ("opengl", "software" ...).
    std::string rendererName() const;

private:
    DesktopWindow(SDL_Window* window, SDL_Renderer* renderer);

    SDL_Window* m_window;
    SDL_Renderer* m_renderer;
    std::unique_ptr<render::SceneRenderer> m_scene;
    WindowInput m_input;
};

}  // namespace keel::window
