#pragma once
// ReadPngImage: decodes PNG bytes to RGBA pixels within the engine's limits (a PNG signature,
// at most MAX_IMAGE_PIXELS pixels), as textures and sprites are loaded from bundles; the content
// build uses it too, so that what the runtime would refuse is refused at build time.
//
//   std::string error;
//   std::shared_ptr<const Image> image = ReadPngImage(bytes, &error);   // nullptr + error when bad
//
// Any thread; the image is shared read-only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/assets.h"

namespace keel::engine {

inline constexpr int64_t MAX_IMAGE_PIXELS = 64ll << 20;

std::shared_ptr<const Image> ReadPngImage(std::string_view bytes, std::string* error);

}  // namespace keel::engine
