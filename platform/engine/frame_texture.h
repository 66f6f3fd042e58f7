#pragma once
// FrameTexture: a texture whose pixels are rewritten while it lives (video frames); each new
// picture bumps version(), so a renderer knows to upload it again.
//   tex.Write(320, 180, rgba);  draw(tex.image(), tex.version());  tex.Release();  // empty
// Whoever creates it owns it (a movie player owns its target); others hold a Handle. Main
// thread only.

#include <cstdint>
#include <span>
#include <string>

#include "platform/engine/assets.h"
#include "platform/engine/object.h"

namespace keel::engine {

class FrameTexture final : public Object {
public:
    explicit FrameTexture(std::string name) : Object(std::move(name)) {}

    const Image& image() const { return m_image; }
    int width() const { return m_image.width; }
    int height() const { return m_image.height; }
    uint64_t version() const { return m_version; }

    // Replaces the pixels (RGBA rows top to bottom, width * height * 4 bytes).
    void Write(int width, int height, std::span<const uint8_t> rgba);
    // Frees the pixels; the texture stays usable and empty.
    void Release();

private:
    Image m_image;
    uint64_t m_version = 0;
};

}  // namespace keel::engine
