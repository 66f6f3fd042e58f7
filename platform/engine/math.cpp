// Quaternion conversions of the engine's value types.
#include "platform/engine/math.h"

#include <algorithm>
#include <numbers>

namespace keel::engine {
namespace {
constexpr float DEG = std::numbers::pi_v<float> / 180.0f;

float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 359.9999f) a = 0;  // fold rounding just below a full turn back to zero
    return a;
}
}  // namespace

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    float len = axis.Length();
    if (len == 0) return {};
    float h = degrees * DEG * 0.5f;
    float s = std::sin(h) / len;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}

Quat Quat::Euler(float x, float y, float z) {
    return AngleAxis(y, {0, 1, 0}) * AngleAxis(x, {1, 0, 0}) * AngleAxis(z, {0, 0, 1});
}

Quat Quat::Normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n == 0) return {};
    return {x / n, y / n, z / n, w / n};
}

Vec3 Quat::EulerAngles() const {
    // Inverse of Y * X * Z: read the rotation matrix entries.
    Quat q = Normalized();
    float m12 = 2 * (q.y * q.z - q.w * q.x);  // -sin(x)
    float sx = std::clamp(-m12, -1.0f, 1.0f);
    float ax = std::asin(sx);
    float ay, az;
    if (std::abs(sx) < 0.99999f) {
        float m02 = 2 * (q.x * q.z + q.w * q.y);
        float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
        float m10 = 2 * (q.x * q.y + q.w * q.z);
        float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
        ay = std::atan2(m02, m22);
        az = std::atan2(m10, m11);
    } else {  // gimbal lock: put the whole turn into y
        float m20 = 2 * (q.x * q.z - q.w * q.y);
        float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
        ay = std::atan2(-m20, m00);
        az = 0;
    }
    return {Wrap360(ax / DEG), Wrap360(ay / DEG), Wrap360(az / DEG)};
}

Vec3 operator*(Quat q, Vec3 v) {
    // v' = v + 2w(u×v) + 2u×(u×v)
    Vec3 u{q.x, q.y, q.z};
    auto cross = [](Vec3 a, Vec3 b) {
        return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}

}  // namespace keel::engine
