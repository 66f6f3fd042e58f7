#pragma once
// TextureCache: the SDL textures of one renderer, made from engine images on first use and kept
// by image address and version: a new version uploads the pixels again, and a texture unused for
// DROP_AFTER_FRAMES frames is freed.
//
//   TextureCache cache(renderer);
//   SDL_Texture* t = cache.Get(graphic->mainTexture());   // nullptr: draw without a texture
//   cache.EndFrame();
//
// Main thread only. The cache owns its textures; the renderer and the images are borrowed (an
// image is read only during Get).

#include <SDL2/SDL.h>

#include <cstdint>
#include <unordered_map>

#include "platform/uikit/graphic.h"

namespace keel::render {

class TextureCache {
public:
    static constexpr int DROP_AFTER_FRAMES = 120;

    explicit TextureCache(SDL_Renderer* renderer) : m_renderer(renderer) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture of ref's image at ref's version (uploaded now when new, changed in version or
    // in size); nullptr for no image, an empty one, or when SDL cannot make the texture.
    SDL_Texture* Get(uikit::TextureRef ref);
    // Ends a frame: frees the textures no Get asked for in the last DROP_AFTER_FRAMES frames.
    void EndFrame();

    size_t size() const { return m_entries.size(); }
    // Pixel uploads since the cache was made.
    int uploads() const { return m_uploads; }

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        uint64_t version = 0;
        int width = 0, height = 0;
        int64_t usedAt = 0;
    };
    SDL_Renderer* m_renderer;
    std::unordered_map<const engine::Image*, Entry> m_entries;
    int64_t m_frame = 0;
    int m_uploads = 0;
};

}  // namespace keel::render
