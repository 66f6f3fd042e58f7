// TextureCache: uploads of engine images as SDL textures, re-uploads on a new version, and the
// release of textures that went unused.
#include "platform/render/texture_cache.h"

#include "platform/engine/log.h"

namespace keel::render {

TextureCache::~TextureCache() {
    for (auto& [image, entry] : m_entries) SDL_DestroyTexture(entry.texture);
}

SDL_Texture* TextureCache::Get(uikit::TextureRef ref) {
    const engine::Image* image = ref.image;
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->rgba.size() < static_cast<size_t>(image->width) * image->height * 4)
        return nullptr;
    Entry& e = m_entries[image];
    e.usedAt = m_frame;
    if (e.texture && e.version == ref.version && e.width == image->width &&
        e.height == image->height)
        return e.texture;
    if (e.texture && (e.width != image->width || e.height != image->height)) {
        SDL_DestroyTexture(e.texture);
        e.texture = nullptr;
    }
    if (!e.texture) {
        // RGBA32 is the byte order R, G, B, A in memory, as engine images are stored.
        e.texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                      image->width, image->height);
        if (!e.texture) {
            engine::Log::Warning(std::string("renderer: cannot make a texture: ") + SDL_GetError());
            m_entries.erase(image);
            return nullptr;
        }
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    }
    SDL_UpdateTexture(e.texture, nullptr, image->rgba.data(), image->width * 4);
    e.version = ref.version;
    e.width = image->width;
    e.height = image->height;
    ++m_uploads;
    return e.texture;
}

void TextureCache::EndFrame() {
    ++m_frame;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (m_frame - it->second.usedAt > DROP_AFTER_FRAMES) {
            SDL_DestroyTexture(it->second.texture);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace keel::render
