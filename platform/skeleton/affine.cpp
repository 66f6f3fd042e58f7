// Affine2: building a transform from translation, rotation and scale.
#include "platform/skeleton/affine.h"

#include <cmath>
#include <numbers>

namespace keel::skeleton {

Affine2 Affine2::FromParts(float x, float y, float rotation, float scaleX, float scaleY) {
    const float r = rotation * std::numbers::pi_v<float> / 180.0f;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs * scaleX, -sn * scaleY, sn * scaleX, cs * scaleY, x, y};
}

}  // namespace keel::skeleton
