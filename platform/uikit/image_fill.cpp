// Fill outlines: linear cuts and radial wedges clipped to the rectangle.
#include "platform/uikit/image_fill.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace keel::uikit {
namespace {

constexpr float DEG = std::numbers::pi_v<float> / 180;

// Where the ray from c (inside r or on its edge) at angle deg leaves r.
Vec2 Exit(Rect r, Vec2 c, float deg) {
    float dx = std::cos(deg * DEG), dy = std::sin(deg * DEG);
    constexpr float NONE = std::numeric_limits<float>::infinity();
    constexpr float TINY = 1e-6f;
    float tx = dx > TINY ? (r.x + r.width - c.x) / dx : dx < -TINY ? (r.x - c.x) / dx : NONE;
    float ty = dy > TINY ? (r.y + r.height - c.y) / dy : dy < -TINY ? (r.y - c.y) / dy : NONE;
    float t = std::min(tx, ty);
    Vec2 p{c.x + dx * t, c.y + dy * t};
    return {std::clamp(p.x, r.x, r.x + r.width), std::clamp(p.y, r.y, r.y + r.height)};
}

// The wedge about c from angle start over sweep degrees (negative: clockwise), clipped to r.
std::vector<Vec2> Wedge(Rect r, Vec2 c, float start, float sweep) {
    std::vector<Vec2> out{c, Exit(r, c, start)};
    struct Corner {
        float progress;
        Vec2 p;
    };
    std::vector<Corner> corners;
    for (Vec2 p : {r.Min(), Vec2{r.x + r.width, r.y}, r.Max(), Vec2{r.x, r.y + r.height}}) {
        if (std::fabs(p.x - c.x) < 1e-4f && std::fabs(p.y - c.y) < 1e-4f) continue;
        float deg = std::atan2(p.y - c.y, p.x - c.x) / DEG;
        float progress = std::fmod((deg - start) * (sweep < 0 ? -1.0f : 1.0f) + 720.0f, 360.0f);
        if (progress > 1e-3f && progress < std::fabs(sweep) - 1e-3f) corners.push_back({progress, p});
    }
    std::sort(corners.begin(), corners.end(),
              [](const Corner& a, const Corner& b) { return a.progress < b.progress; });
    for (const Corner& k : corners) out.push_back(k.p);
    out.push_back(Exit(r, c, start + sweep));
    // Keep the fan counter-clockwise whichever way it was swept.
    if (sweep < 0) std::reverse(out.begin() + 1, out.end());
    return out;
}

}  // namespace

std::vector<Vec2> FillOutline(Rect r, FillMethod method, int origin, float amount,
                              bool clockwise) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount <= 0 || r.width <= 0 || r.height <= 0) return {};
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    if (method == FillMethod::Horizontal) {
        float w = r.width * amount;
        float a = origin == 1 ? x1 - w : x0;
        return {{a, y0}, {a + w, y0}, {a + w, y1}, {a, y1}};
    }
    if (method == FillMethod::Vertical) {
        float h = r.height * amount;
        float b = origin == 1 ? y1 - h : y0;
        return {{x0, b}, {x1, b}, {x1, b + h}, {x0, b + h}};
    }
    // Radial: the pivot and the angle range [low, low + total]; clockwise sweeps from the high
    // end down, counter-clockwise from the low end up.
    Vec2 c;
    float low = 0, total = 360;
    const float mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    if (method == FillMethod::Radial90) {
        total = 90;
        static constexpr float LOW[4] = {0, 270, 180, 90};  // BottomLeft, TopLeft, TopRight, BottomRight
        const Vec2 corners[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
        int o = std::clamp(origin, 0, 3);
        c = corners[o];
        low = LOW[o];
    } else if (method == FillMethod::Radial180) {
        total = 180;
        static constexpr float LOW[4] = {0, 270, 180, 90};  // Bottom, Left, Top, Right
        const Vec2 mids[4] = {{mx, y0}, {x0, my}, {mx, y1}, {x1, my}};
        int o = std::clamp(origin, 0, 3);
        c = mids[o];
        low = LOW[o];
    } else {
        // Radial360 starts at the origin edge: Bottom, Left, Top, Right.
        static constexpr float START[4] = {270, 180, 90, 0};
        c = {mx, my};
        low = START[std::clamp(origin, 0, 3)];
        if (clockwise) low -= 360;  // so that low + total is the start
    }
    float sweep = total * amount;
    return clockwise ? Wedge(r, c, low + total, -sweep) : Wedge(r, c, low, sweep);
}

}  // namespace keel::uikit
