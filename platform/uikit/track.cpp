// Track geometry of sliders and scroll bars.
#include "platform/uikit/track.h"

#include "platform/uikit/rect_layout.h"

namespace keel::uikit {

using engine::Vec2;

// Maps a pointer to a fraction of a track, and fractions back to anchors, with reversed directions
// mirrored as 1 - f in both.
bool PointerFraction(const engine::RectTransform& container, Vec2 screen,
                     const engine::Camera* cam, AxisDirection dir, float* fraction) {
    Vec2 local;
    if (!ScreenToLocalInRect(container, screen, cam, &local)) return false;
    const engine::Rect r = container.rect();
    const int axis = AxisOf(dir);
    const float length = axis == 0 ? r.width : r.height;
    if (length <= 0) return false;
    // With r.x = -50, a width of 100 and local.x = 25, f is 0.75, or 0.25 when reversed.
    const float f = ((axis == 0 ? local.x - r.x : local.y - r.y)) / length;
    *fraction = IsReversed(dir) ? 1 - f : f;
    return true;
}

void PlaceAlong(engine::RectTransform& rt, AxisDirection dir, float lo, float hi) {
    // Mirroring also swaps the ends, so lo stays the smaller: 0..0.25 becomes 0.75..1.
    if (IsReversed(dir)) {
        const float flippedLo = 1 - hi;
        hi = 1 - lo;
        lo = flippedLo;
    }
    Vec2 min = rt.anchorMin(), max = rt.anchorMax();
    if (AxisOf(dir) == 0) {
        min.x = lo;
        max.x = hi;
    } else {
        min.y = lo;
        max.y = hi;
    }
    rt.setAnchorMin(min);
    rt.setAnchorMax(max);
}

}  // namespace keel::uikit
