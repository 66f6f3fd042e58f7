#pragma once
// Internal to the renderer: what one frame's drawing passes share (the SDL renderer, its
// texture cache, the screen height that flips y to SDL's top-left origin) and the triangle
// buffer every pass fills and sends with SDL_RenderGeometry.
//
//   DrawContext ctx{sdl, textures, screenHeight};
//   ctx.batch.Add(ctx.ToSdl(screenPoint), color, uv);   ...   ctx.Flush(texture);
//
// Main thread only; everything in it is borrowed for the frame.

#include <SDL2/SDL.h>

#include <vector>

#include "platform/engine/math.h"
#include "platform/render/texture_cache.h"

namespace keel::render {

struct TriangleBatch {
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::vector<int> sending;  // Flush's scratch: the indices of one SDL call

    // A vertex at an SDL position; colour channels 0..1 scaled by alpha; uv with origin bottom
    // left (flipped here to SDL's top left). Returns its index.
    int Add(SDL_FPoint position, engine::Color color, float alpha, engine::Vec2 uv);
    // A quad of the last four vertices added (corners in order around it).
    void AddQuadOfLastFour();
    void Clear() {
        vertices.clear();
        indices.clear();
    }
};

struct DrawContext {
    SDL_Renderer* sdl;
    TextureCache& textures;
    float screenHeight;
    TriangleBatch batch;

    SDL_FPoint ToSdl(engine::Vec2 screen) const { return {screen.x, screenHeight - screen.y}; }
    // SDL's clip rectangle for a screen rectangle (edges rounded to whole pixels); false when
    // nothing of it is left.
    bool ClipRectOf(engine::Rect screen, SDL_Rect* out) const;
    // Draws the batch with texture (nullptr: vertex colours only) and empties it.
    void Flush(SDL_Texture* texture);
};

}  // namespace keel::render
