// ReadPngImage: stb_image decoding behind the signature and size checks.
#include "platform/engine/png_image.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>

namespace keel::engine {

std::shared_ptr<const Image> ReadPngImage(std::string_view bytes, std::string* error) {
    static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), SIGNATURE, 8) != 0) {
        *error = "not a PNG image";
        return nullptr;
    }
    auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int len = static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX));
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &channels) || w <= 0 || h <= 0) {
        *error = std::string("bad PNG image: ") + stbi_failure_reason();
        return nullptr;
    }
    if (static_cast<int64_t>(w) * h > MAX_IMAGE_PIXELS) {
        *error = "PNG image too large";
        return nullptr;
    }
    stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &channels, 4);
    if (!pixels) {
        *error = std::string("bad PNG image: ") + stbi_failure_reason();
        return nullptr;
    }
    auto image = std::make_shared<Image>();
    image->width = w;
    image->height = h;
    image->rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return image;
}

}  // namespace keel::engine
