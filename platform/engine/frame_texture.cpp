// FrameTexture: pixel replacement and release, each a new version.
#include "platform/engine/frame_texture.h"

#include <stdexcept>

namespace keel::engine {

void FrameTexture::Write(int width, int height, std::span<const uint8_t> rgba) {
    if (width < 0 || height < 0 || rgba.size() != static_cast<size_t>(width) * height * 4)
        throw std::invalid_argument("FrameTexture::Write: pixels do not match the size");
    m_image.width = width;
    m_image.height = height;
    m_image.rgba.assign(rgba.begin(), rgba.end());
    ++m_version;
}

void FrameTexture::Release() {
    m_image = Image{};
    ++m_version;
}

}  // namespace keel::engine
