#pragma once
// Arithmetic the tweeners need on each value kind: interpolation, sums, rounding.
//
//   Vec3 v = Lerp(Vec3{0, 0, 0}, Vec3{2, 4, 6}, 0.5f);   // {1, 2, 3}
//
// Quaternions interpolate the shortest way; integers round to the nearest whole number.
// Pure functions: any thread.

#include <cmath>

#include "platform/engine/math.h"

namespace keel::tween {

inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline int Lerp(int a, int b, float t) {
    return static_cast<int>(std::lround(static_cast<double>(a) + (static_cast<double>(b) - a) * t));
}
inline engine::Vec2 Lerp(engine::Vec2 a, engine::Vec2 b, float t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)};
}
inline engine::Vec3 Lerp(engine::Vec3 a, engine::Vec3 b, float t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}
inline engine::Color Lerp(engine::Color a, engine::Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
inline engine::Rect Lerp(engine::Rect a, engine::Rect b, float t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.width, b.width, t),
            Lerp(a.height, b.height, t)};
}
// Spherical interpolation the shortest way round.
engine::Quat Lerp(engine::Quat a, engine::Quat b, float t);

inline float Add(float a, float b) { return a + b; }
inline int Add(int a, int b) { return a + b; }
inline engine::Vec2 Add(engine::Vec2 a, engine::Vec2 b) { return a + b; }
inline engine::Vec3 Add(engine::Vec3 a, engine::Vec3 b) { return a + b; }
inline engine::Color Add(engine::Color a, engine::Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
inline engine::Rect Add(engine::Rect a, engine::Rect b) {
    return {a.x + b.x, a.y + b.y, a.width + b.width, a.height + b.height};
}
// A rotation "plus" another: the second applied after the first.
inline engine::Quat Add(engine::Quat a, engine::Quat b) { return (b * a).Normalized(); }

// start + (end - start) * n: where `n` whole loops of an incremental tween end.
template <class T>
T Advanced(T start, T end, int n) {
    return Lerp(start, end, static_cast<float>(n));
}
engine::Quat Advanced(engine::Quat start, engine::Quat end, int n);

inline float Snap(float v) { return std::round(v); }
inline int Snap(int v) { return v; }
inline engine::Vec2 Snap(engine::Vec2 v) { return {Snap(v.x), Snap(v.y)}; }
inline engine::Vec3 Snap(engine::Vec3 v) { return {Snap(v.x), Snap(v.y), Snap(v.z)}; }
inline engine::Rect Snap(engine::Rect r) {
    return {Snap(r.x), Snap(r.y), Snap(r.width), Snap(r.height)};
}
// Colours and rotations have no whole units: unchanged.
inline engine::Color Snap(engine::Color c) { return c; }
inline engine::Quat Snap(engine::Quat q) { return q; }

}  // namespace keel::tween
