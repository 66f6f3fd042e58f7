// The shared triangle buffer of the drawing passes and the screen-to-SDL conversions.
#include "platform/render/draw_context.h"

#include <algorithm>
#include <cmath>

namespace keel::render {
namespace {

Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// SDL's software renderer draws two triangles that make an upright rectangle in one colour as a
// rectangle copy. When they meet along the bottom-left to top-right diagonal it takes a mirrored,
// empty source and fills the rectangle with one texel. Such pairs are cut along the other
// diagonal instead: with uvs that follow x and y alone, both cuts draw the same pixels.
void CutRectanglesAlongTheirMainDiagonal(TriangleBatch& batch) {
    std::vector<int>& idx = batch.indices;
    auto v = [&](int i) -> const SDL_Vertex& { return batch.vertices[static_cast<size_t>(i)]; };
    for (size_t t = 0; t + 5 < idx.size(); t += 3) {
        int corner[4];  // top left, top right, bottom right, bottom left (SDL's y down)
        int found = 0;
        float x0 = v(idx[t]).position.x, x1 = x0, y0 = v(idx[t]).position.y, y1 = y0;
        for (size_t k = t; k < t + 6; ++k) {
            const SDL_FPoint p = v(idx[k]).position;
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        std::fill(std::begin(corner), std::end(corner), -1);
        bool rectangle = x1 > x0 && y1 > y0;
        for (size_t k = t; k < t + 6 && rectangle; ++k) {
            const SDL_FPoint p = v(idx[k]).position;
            const int c = p.y == y0 ? (p.x == x0 ? 0 : p.x == x1 ? 1 : -1)
                                    : p.y == y1 ? (p.x == x1 ? 2 : p.x == x0 ? 3 : -1) : -1;
            if (c < 0 || (corner[c] >= 0 && corner[c] != idx[k])) rectangle = false;
            else if (corner[c] < 0) corner[c] = idx[k], ++found;
        }
        if (!rectangle || found != 4) continue;
        // The diagonal both triangles hold: bottom left and top right?
        auto holds = [&](size_t tri, int a) { return idx[tri] == a || idx[tri + 1] == a || idx[tri + 2] == a; };
        const bool antiDiagonal = holds(t, corner[3]) && holds(t, corner[1]) &&
                                  holds(t + 3, corner[3]) && holds(t + 3, corner[1]);
        // Texture coordinates that follow x along the top and bottom edges and y along the sides.
        const SDL_FPoint tl = v(corner[0]).tex_coord, tr = v(corner[1]).tex_coord,
                         br = v(corner[2]).tex_coord, bl = v(corner[3]).tex_coord;
        const bool upright = tl.y == tr.y && bl.y == br.y && tl.x == bl.x && tr.x == br.x;
        if (antiDiagonal && upright) {
            const int cut[6] = {corner[0], corner[1], corner[2], corner[2], corner[3], corner[0]};
            std::copy(std::begin(cut), std::end(cut), idx.begin() + static_cast<ptrdiff_t>(t));
        }
        t += 3;  // the pair is done
    }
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
    CutRectanglesAlongTheirMainDiagonal(batch);
    if (!batch.indices.empty())
        SDL_RenderGeometry(sdl, texture, batch.vertices.data(),
                           static_cast<int>(batch.vertices.size()), batch.indices.data(),
                           static_cast<int>(batch.indices.size()));
    batch.Clear();
}

}  // namespace keel::render
