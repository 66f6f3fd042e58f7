#pragma once
// Affine2: a 2D affine transform (2x2 linear part and a translation), the bone transform of the
// skeletal runtime.
//
//   Affine2 m = Affine2::FromParts(10, 0, 90, 1, 1);   // move 10 on x, turn 90 degrees
//   Vec2 p = m.Apply({1, 0});                           // (10, 1)
//   Affine2 world = parentWorld * local;                // local first, then the parent
//
// A plain value: any thread.

#include "platform/engine/math.h"

namespace keel::skeleton {

using engine::Vec2;

struct Affine2 {
    // x' = a x + b y + tx,  y' = c x + d y + ty
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // Scale first, then rotation (degrees, counter-clockwise), then translation.
    static Affine2 FromParts(float x, float y, float rotation, float scaleX, float scaleY);

    Vec2 Apply(Vec2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
    friend Affine2 operator*(const Affine2& p, const Affine2& q) {
        return {p.a * q.a + p.b * q.c, p.a * q.b + p.b * q.d, p.c * q.a + p.d * q.c,
                p.c * q.b + p.d * q.d, p.a * q.tx + p.b * q.ty + p.tx,
                p.c * q.tx + p.d * q.ty + p.ty};
    }
};

}  // namespace keel::skeleton
