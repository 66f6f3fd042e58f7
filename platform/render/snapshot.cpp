// Snapshots: one frame drawn by the software renderer into an RGBA surface, written as PNG.
#include "platform/render/snapshot.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstring>

#include "platform/engine/screen.h"
#include "platform/render/scene_renderer.h"

namespace keel::render {

// Renders the current scene in memory and encodes it as PNG. RenderSnapshot draws one
// SceneRenderer frame onto a temporary surface and copies it into tightly packed rows, which
// WritePng expects; WriteSnapshot chains the two. Each step returns false with a reason in *error,
// which must not be null.
bool RenderSnapshot(SnapshotPixels* out, std::string* error) {
    const int width = engine::Screen::width(), height = engine::Screen::height();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        *error = std::string("cannot make a drawing surface: ") + SDL_GetError();
        return false;
    }
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    if (!sdl) {
        *error = std::string("cannot make the software renderer: ") + SDL_GetError();
        SDL_FreeSurface(surface);
        return false;
    }
    {
        // The inner scope destroys the scene, and with it the cached textures, while the SDL
        // renderer they belong to still exists.
        SceneRenderer scene(sdl);
        scene.DrawFrame();
        // SDL may queue draw commands; flushing executes them so the surface holds the finished
        // frame before it is read.
        SDL_RenderFlush(sdl);
    }
    out->width = width;
    out->height = height;
    out->rgba.resize(static_cast<size_t>(width) * height * 4);
    SDL_LockSurface(surface);
    // Copied row by row because the surface's pitch may exceed width * 4, while rgba has no
    // padding.
    for (int y = 0; y < height; ++y)
        std::memcpy(&out->rgba[static_cast<size_t>(y) * width * 4],
                    static_cast<const uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch,
                    static_cast<size_t>(width) * 4);
    SDL_UnlockSurface(surface);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    return true;
}

bool WritePng(const std::string& path, const SnapshotPixels& pixels, std::string* error) {
    if (pixels.width <= 0 || pixels.height <= 0 ||
        !stbi_write_png(path.c_str(), pixels.width, pixels.height, 4, pixels.rgba.data(),
                        pixels.width * 4)) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool WriteSnapshot(const std::string& path, std::string* error) {
    SnapshotPixels pixels;
    return RenderSnapshot(&pixels, error) && WritePng(path, pixels, error);
}

}  // namespace keel::render
