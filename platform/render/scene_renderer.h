#pragma once
// SceneRenderer: draws one frame of the running scene into an SDL renderer: the background of
// the main camera, the 2D scene through it (world skeletons, particle systems), every root
// canvas in drawing order (textured meshes, clip rectangles, masks, group alpha), then the
// overlays (immediate-mode GUIs). The software renderer (snapshots) and an accelerated one (a
// window) take the same path. SDL's renderer has no stencil: a Mask cuts what lies below it to
// the screen bounds of its graphic, which is exact for rectangular mask shapes.
//
//   SceneRenderer scene(sdlRenderer);
//   scene.DrawFrame();  SDL_RenderPresent(sdlRenderer);
//   int id = SceneRenderer::AddOverlay([](SDL_Renderer* r) { ... });
//
// Main thread only. The SDL renderer is borrowed and must outlive this object; the textures
// uploaded for it are owned here and freed with it.

#include <SDL2/SDL.h>

#include <functional>
#include <memory>

namespace keel::render {

class SceneRenderer {
public:
    explicit SceneRenderer(SDL_Renderer* renderer);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws the current scene at the screen size (engine::Screen), scaled to the renderer's
    // output when that differs. Brings the canvases up to date first.
    void DrawFrame();
    SDL_Renderer* sdl() const;

    // Overlays draw after the scene, in the order added, each frame of every SceneRenderer.
    // Returns an id for RemoveOverlay (which ignores unknown ids).
    static int AddOverlay(std::function<void(SDL_Renderer*)> draw);
    static void RemoveOverlay(int id);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace keel::render
