// The shared triangle buffer of the drawing passes, the screen-to-SDL conversions, and how a batch
// goes out to SDL (rectangles filled or cut for the software renderer, the rest as triangles).
#include "platform/render/draw_context.h"

#include <algorithm>
#include <cmath>

namespace keel::render {
namespace {

Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Two triangles from idx[t] that cover an upright rectangle: its corners (top left, top right,
// bottom right, bottom left in SDL's y-down space) and whether they meet along the bottom-left
// to top-right diagonal.
struct RectanglePair {
    int corner[4];
    bool antiDiagonal;
};

bool FindRectanglePair(const TriangleBatch& batch, size_t t, RectanglePair* out) {
    const std::vector<int>& idx = batch.indices;
    if (t + 6 > idx.size()) return false;
    auto at = [&](size_t k) { return batch.vertices[static_cast<size_t>(idx[k])].position; };
    float x0 = at(t).x, x1 = x0, y0 = at(t).y, y1 = y0;
    for (size_t k = t; k < t + 6; ++k) {
        x0 = std::min(x0, at(k).x), x1 = std::max(x1, at(k).x);
        y0 = std::min(y0, at(k).y), y1 = std::max(y1, at(k).y);
    }
    if (!(x1 > x0 && y1 > y0)) return false;
    std::fill(std::begin(out->corner), std::end(out->corner), -1);
    for (size_t k = t; k < t + 6; ++k) {
        const SDL_FPoint p = at(k);
        const int c = p.y == y0 ? (p.x == x0 ? 0 : p.x == x1 ? 1 : -1)
                                : p.y == y1 ? (p.x == x1 ? 2 : p.x == x0 ? 3 : -1) : -1;
        if (c < 0 || (out->corner[c] >= 0 && out->corner[c] != idx[k])) return false;
        out->corner[c] = idx[k];
    }
    if (std::find(std::begin(out->corner), std::end(out->corner), -1) != std::end(out->corner)) return false;
    auto holds = [&](size_t tri, int a) { return idx[tri] == a || idx[tri + 1] == a || idx[tri + 2] == a; };
    out->antiDiagonal = holds(t, out->corner[3]) && holds(t, out->corner[1]) &&
                        holds(t + 3, out->corner[3]) && holds(t + 3, out->corner[1]);
    return true;
}

// The pair's four corners share one opaque colour.
bool OneOpaqueColour(const TriangleBatch& batch, const RectanglePair& r) {
    const SDL_Color c = batch.vertices[static_cast<size_t>(r.corner[0])].color;
    for (int i : r.corner) {
        const SDL_Color d = batch.vertices[static_cast<size_t>(i)].color;
        if (d.r != c.r || d.g != c.g || d.b != c.b || d.a != 255) return false;
    }
    return true;
}

// Texture coordinates that follow x along the top and bottom edges and y along the sides.
bool UprightUvs(const TriangleBatch& batch, const RectanglePair& r) {
    auto uv = [&](int c) { return batch.vertices[static_cast<size_t>(r.corner[c])].tex_coord; };
    return uv(0).y == uv(1).y && uv(3).y == uv(2).y && uv(0).x == uv(3).x && uv(1).x == uv(2).x;
}

}  // namespace

int TriangleBatch::Add(SDL_FPoint position, engine::Color c, float alpha, engine::Vec2 uv) {
    vertices.push_back({position, {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a * alpha)},
                        {uv.x, 1.0f - uv.y}});
    return static_cast<int>(vertices.size()) - 1;
}

void TriangleBatch::AddQuadOfLastFour() {
    const int first = static_cast<int>(vertices.size()) - 4;
    for (int i : {0, 1, 2, 2, 3, 0}) indices.push_back(first + i);
}

bool DrawContext::ClipRectOf(engine::Rect screen, SDL_Rect* out) const {
    const float left = std::round(screen.x), right = std::round(screen.x + screen.width);
    const float top = std::round(screenHeight - (screen.y + screen.height));
    const float bottom = std::round(screenHeight - screen.y);
    if (!(right > left) || !(bottom > top)) return false;
    *out = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
    return true;
}

void DrawContext::Flush(SDL_Texture* texture) {
    // Rectangles made of two triangles get two kinds of care for SDL's software renderer, which
    // draws such a pair in one colour as a rectangle:
    // - without a texture and opaque, it is filled unblended (the same pixels, many times sooner
    //   than the blended fill the renderer would choose);
    // - with a texture, a pair meeting along the bottom-left to top-right diagonal would be
    //   copied from a mirrored, empty source (one texel over the whole rectangle), so it is cut
    //   along the other diagonal: with upright uvs both cuts draw the same pixels.
    // Everything else is sent as triangles, in order.
    std::vector<int>& send = batch.sending;
    send.clear();
    auto sendPending = [&] {
        if (!send.empty())
            SDL_RenderGeometry(sdl, texture, batch.vertices.data(), static_cast<int>(batch.vertices.size()),
                               send.data(), static_cast<int>(send.size()));
        send.clear();
    };
    const std::vector<int>& idx = batch.indices;
    for (size_t t = 0; t + 2 < idx.size();) {
        RectanglePair r;
        if (!FindRectanglePair(batch, t, &r)) {
            send.insert(send.end(), idx.begin() + static_cast<ptrdiff_t>(t), idx.begin() + static_cast<ptrdiff_t>(t + 3));
            t += 3;
            continue;
        }
        if (!texture && OneOpaqueColour(batch, r)) {
            sendPending();
            const SDL_Vertex& tl = batch.vertices[static_cast<size_t>(r.corner[0])];
            const SDL_FPoint br = batch.vertices[static_cast<size_t>(r.corner[2])].position;
            const SDL_FRect rect{tl.position.x, tl.position.y, br.x - tl.position.x, br.y - tl.position.y};
            SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(sdl, tl.color.r, tl.color.g, tl.color.b, 255);
            SDL_RenderFillRectF(sdl, &rect);
            SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        } else if (texture && r.antiDiagonal && UprightUvs(batch, r)) {
            send.insert(send.end(), {r.corner[0], r.corner[1], r.corner[2], r.corner[2], r.corner[3], r.corner[0]});
        } else {
            send.insert(send.end(), idx.begin() + static_cast<ptrdiff_t>(t), idx.begin() + static_cast<ptrdiff_t>(t + 6));
        }
        t += 6;
    }
    sendPending();
    batch.Clear();
}

}  // namespace keel::render
