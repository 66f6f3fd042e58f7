// The canvas pass of the renderer: each drawn graphic's mesh mapped to the screen, with its
// texture, its group alpha, and its clip and mask rectangles as SDL clip rectangles.
#include "platform/render/draw_passes.h"

#include "platform/engine/log.h"
#include "platform/uikit/glyph_atlas.h"
#include "platform/uikit/graphic.h"
#include "platform/uikit/text.h"

namespace keel::render {
namespace {

// The screen rectangle the item may draw in: its clip and mask rectangles overlapped; false
// when they leave nothing. *bounded false: it may draw anywhere.
bool ItemClip(const uikit::DrawItem& item, engine::Rect* clip, bool* bounded) {
    *bounded = item.clipped || item.masked;
    if (item.clipped && item.masked)
        *clip = uikit::Intersect(item.clipRect, item.maskRect);
    else
        *clip = item.clipped ? item.clipRect : item.maskRect;
    return !*bounded || (clip->width > 0 && clip->height > 0);
}

}  // namespace

void PrepareCanvasMeshes(const std::vector<uikit::Canvas*>& canvases) {
    const uikit::GlyphAtlas& atlas = uikit::GlyphAtlas::Shared();
    for (int pass = 0; pass < 2; ++pass) {
        const uint64_t layout = atlas.layoutVersion();
        for (const uikit::Canvas* canvas : canvases)
            for (const uikit::DrawItem& item : canvas->drawList()) {
                uikit::Graphic* g = item.graphic.Get();
                if (!g) continue;
                if (auto* text = dynamic_cast<uikit::Text*>(g); text && text->atlasLayout() != layout)
                    text->SetVerticesDirty();
                try {  // a mesh that fails keeps what it built, as the canvas pass does
                    g->mesh();
                } catch (...) {
                    engine::Log::CaughtException("mesh of " + g->name());
                }
            }
        if (atlas.layoutVersion() == layout) return;
    }
}

void DrawCanvas(DrawContext& ctx, const uikit::Canvas& canvas) {
    const engine::RectTransform* rootRt = canvas.rectTransform();
    if (!rootRt) return;
    const uikit::RectPose root = uikit::WorldPose(*rootRt);
    const engine::Camera* cam = canvas.eventCamera();
    // Neighbours with the same texture and clip go out in one batch.
    bool open = false, openBounded = false;
    SDL_Texture* openTexture = nullptr;
    SDL_Rect openClip{};
    for (const uikit::DrawItem& item : canvas.drawList()) {
        uikit::Graphic* g = item.graphic.Get();
        if (!g || !item.visible || !item.insideMasks || item.alpha <= 0) continue;
        engine::Rect clip;
        bool bounded = false;
        if (!ItemClip(item, &clip, &bounded)) continue;
        const uikit::VertexMesh& mesh = g->mesh();
        if (mesh.indices.empty()) continue;
        SDL_Rect sdlClip{};
        if (bounded && !ctx.ClipRectOf(clip, &sdlClip)) continue;
        SDL_Texture* texture = ctx.textures.Get(g->mainTexture());
        const bool sameClip = bounded == openBounded &&
                              (!bounded || (sdlClip.x == openClip.x && sdlClip.y == openClip.y &&
                                            sdlClip.w == openClip.w && sdlClip.h == openClip.h));
        if (open && (texture != openTexture || !sameClip)) {
            ctx.Flush(openTexture);
            open = false;
        }
        if (!open) {
            SDL_RenderSetClipRect(ctx.sdl, bounded ? &sdlClip : nullptr);
            open = true;
            openTexture = texture;
            openBounded = bounded;
            openClip = sdlClip;
        }
        const int first = static_cast<int>(ctx.batch.vertices.size());
        for (const uikit::UiVertex& v : mesh.vertices) {
            const engine::Vec3 onCanvas = item.pose.Apply({v.position.x, v.position.y});
            const engine::Vec2 screen = uikit::WorldToScreen(root.Apply({onCanvas.x, onCanvas.y}), cam);
            ctx.batch.Add(ctx.ToSdl(screen), v.color, item.alpha, v.uv);
        }
        for (uint32_t i : mesh.indices) ctx.batch.indices.push_back(first + static_cast<int>(i));
    }
    if (open) ctx.Flush(openTexture);
    SDL_RenderSetClipRect(ctx.sdl, nullptr);
}

}  // namespace keel::render
