// SceneRenderer: the order of a frame (background, world, canvases, overlays) and the overlay
// registry.
#include "platform/render/scene_renderer.h"

#include <utility>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/log.h"
#include "platform/engine/screen.h"
#include "platform/render/draw_passes.h"
#include "platform/uikit/canvas.h"

namespace keel::render {
namespace {

// Draws a frame back to front: the main camera's background, the world drawables, each root canvas
// followed by its own particles, then the overlays. DrawFrame lends the batch kept in Impl to the
// DrawContext shared by the scene passes and takes it back before the overlays run. The overlay
// list is process-wide, so every SceneRenderer draws the same overlays. Cached textures outlive
// the frame and are aged once at its end.
struct Overlay {
    int id;
    std::function<void(SDL_Renderer*)> draw;
};

std::vector<Overlay>& Overlays() {
    static std::vector<Overlay> overlays;
    return overlays;
}

// Clamps to 0..1 and rounds to nearest: 0.5 gives 127.5 + 0.5, so 128.
Uint8 ToByte(float v) {
    return static_cast<Uint8>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f);
}

}  // namespace

struct SceneRenderer::Impl {
    explicit Impl(SDL_Renderer* r) : sdl(r), textures(r) {}
    SDL_Renderer* sdl;
    TextureCache textures;
    SceneContent content;
    TriangleBatch batch;  // kept between frames for its capacity
};

SceneRenderer::SceneRenderer(SDL_Renderer* renderer) : m_impl(std::make_unique<Impl>(renderer)) {}
SceneRenderer::~SceneRenderer() = default;

SDL_Renderer* SceneRenderer::sdl() const {
    return m_impl->sdl;
}

void SceneRenderer::DrawFrame() {
    SDL_Renderer* sdl = m_impl->sdl;
    uikit::Canvas::ForceUpdateCanvases();
    const int width = engine::Screen::width(), height = engine::Screen::height();
    int outWidth = width, outHeight = height;
    SDL_GetRendererOutputSize(sdl, &outWidth, &outHeight);
    // The passes work in screen units and SDL scales them: a 1280-wide screen on a 2560-wide
    // output gives 2.
    SDL_RenderSetScale(sdl, static_cast<float>(outWidth) / width, static_cast<float>(outHeight) / height);
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);

    const engine::Camera* camera = engine::Camera::main();
    const engine::Color bg = camera ? camera->backgroundColor : engine::Color{0, 0, 0, 1};
    SDL_SetRenderDrawColor(sdl, ToByte(bg.r), ToByte(bg.g), ToByte(bg.b), ToByte(bg.a));
    SDL_RenderClear(sdl);

    DrawContext ctx{sdl, m_impl->textures, static_cast<float>(height), std::move(m_impl->batch)};
    CollectSceneContent(&m_impl->content);
    for (const WorldDrawable& d : m_impl->content.world) DrawWorldDrawable(ctx, d, camera);

    const std::vector<uikit::Canvas*> canvases = uikit::Canvas::RootCanvases();
    // All canvases are prepared before the first is drawn, because a text built later can lay the
    // glyph atlas out again and leave earlier uvs stale.
    PrepareCanvasMeshes(canvases);
    for (const uikit::Canvas* canvas : canvases) {
        DrawCanvas(ctx, *canvas);
        for (const SceneContent::CanvasParticles& p : m_impl->content.canvasParticles)
            if (p.canvas == canvas) DrawWorldDrawable(ctx, {nullptr, p.particles}, canvas->eventCamera());
    }
    m_impl->batch = std::move(ctx.batch);

    // Overlays draw in screen pixels from the top left; a copy of the list, so that an overlay
    // may add or remove overlays.
    const std::vector<Overlay> overlays = Overlays();
    for (const Overlay& o : overlays) {
        try {
            o.draw(sdl);
        } catch (...) {
            engine::Log::CaughtException("overlay");
        }
        // Also reached after an overlay throws, so a clip it left set does not cut the next one.
        SDL_RenderSetClipRect(sdl, nullptr);
    }
    m_impl->textures.EndFrame();
}

int SceneRenderer::AddOverlay(std::function<void(SDL_Renderer*)> draw) {
    static int lastId = 0;
    // Ids count up from 1 and are not reused, so an old id cannot remove a newer overlay.
    Overlays().push_back({++lastId, std::move(draw)});
    return lastId;
}

void SceneRenderer::RemoveOverlay(int id) {
    std::erase_if(Overlays(), [id](const Overlay& o) { return o.id == id; });
}

}  // namespace keel::render
