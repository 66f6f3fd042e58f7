// Interpolation of rotations for the tweeners.
#include "platform/tween/value_math.h"

namespace keel::tween {

engine::Quat Lerp(engine::Quat a, engine::Quat b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (dot < 0) {  // the same rotation the other way round is shorter
        b = {-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    if (dot > 0.9995f) {
        return engine::Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                            a.w + (b.w - a.w) * t}
            .Normalized();
    }
    const float theta = std::acos(dot);
    const float sinTheta = std::sin(theta);
    const float wa = std::sin((1 - t) * theta) / sinTheta;
    const float wb = std::sin(t * theta) / sinTheta;
    return engine::Quat{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z,
                        wa * a.w + wb * b.w}
        .Normalized();
}

engine::Quat Advanced(engine::Quat start, engine::Quat end, int n) {
    // The turn from start to end, applied n times.
    const engine::Quat step = (end * start.Inverse()).Normalized();
    engine::Quat q = start;
    for (int i = 0; i < n; ++i) q = (step * q).Normalized();
    return q;
}

}  // namespace keel::tween
