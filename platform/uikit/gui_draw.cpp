// Drawing the immediate-mode GUI's draw lists on an SDL renderer through SDL_RenderGeometryRaw.
#include "platform/uikit/gui_draw.h"

#include <SDL2/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/engine/log.h"

namespace keel::uikit {
namespace {

// The current GUI's font atlas as a texture of renderer (RGBA bytes, blended), or nullptr.
SDL_Texture* MakeFontTexture(SDL_Renderer* renderer) {
    // The pixels stay owned by the GUI's font atlas, so they are not freed here.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    // This format names a packed 32-bit value; on a little-endian machine its bytes lie in memory
    // as R, G, B, A, the order the atlas delivers.
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888,
                                             SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (SDL_UpdateTexture(texture, nullptr, pixels, width * 4) != 0) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

}  // namespace

bool DrawGui(SDL_Renderer* renderer, const ImDrawData* drawData) {
    // Having nothing to draw counts as success; false is returned only when the font texture
    // cannot be made.
    if (!drawData || !drawData->Valid || drawData->TotalVtxCount == 0 || !ImGui::GetCurrentContext())
        return true;
    SDL_Texture* font = MakeFontTexture(renderer);
    if (!font) {
        engine::Log::Error(std::string("GUI: cannot make the font texture: ") + SDL_GetError());
        return false;
    }
    SDL_Rect oldClip;
    SDL_RenderGetClipRect(renderer, &oldClip);
    // Kept apart from the rectangle, because the rectangle alone does not tell whether clipping
    // was on.
    const bool wasClipped = SDL_RenderIsClipEnabled(renderer);
    const ImVec2 origin = drawData->DisplayPos;
    for (int n = 0; n < drawData->CmdListsCount; ++n) {
        const ImDrawList* list = drawData->CmdLists[n];
        const ImDrawVert* vertices = list->VtxBuffer.Data;
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                cmd.UserCallback(list, &cmd);
                continue;
            }
            // ClipRect holds two corners (x, y and z, w) in GUI coordinates. Subtracting the
            // origin makes them relative to the display, and the result is cut to its bounds: with
            // origin.x 100, a left edge of 90 becomes -10 and then 0.
            const float x0 = std::max(cmd.ClipRect.x - origin.x, 0.0f);
            const float y0 = std::max(cmd.ClipRect.y - origin.y, 0.0f);
            const float x1 = std::min(cmd.ClipRect.z - origin.x, drawData->DisplaySize.x);
            const float y1 = std::min(cmd.ClipRect.w - origin.y, drawData->DisplaySize.y);
            if (x1 <= x0 || y1 <= y0) continue;
            // The corner is truncated and the size rounded: x0 = 10.6 and x1 = 20.2 give x 10 and
            // width int(10.1) = 10.
            const SDL_Rect clip{int(x0), int(y0), int(x1 - x0 + 0.5f), int(y1 - y0 + 0.5f)};
            SDL_RenderSetClipRect(renderer, &clip);
            // A command's indices count from its own VtxOffset, so the vertex pointer moves there
            // and the vertex count passed below shrinks to match: 100 vertices with offset 60
            // leave 40.
            const ImDrawVert* first = vertices + cmd.VtxOffset;
            // Position, colour and uv are interleaved in one vertex struct, so all three streams
            // step by its full size.
            const int stride = sizeof(ImDrawVert);
            SDL_RenderGeometryRaw(
                renderer, font, reinterpret_cast<const float*>(&first->pos), stride,
                reinterpret_cast<const SDL_Color*>(&first->col), stride,
                reinterpret_cast<const float*>(&first->uv), stride,
                list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset), indices + cmd.IdxOffset,
                static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
        }
    }
    // Puts back the caller's clipping; nullptr turns it off again if it was off on entry.
    SDL_RenderSetClipRect(renderer, wasClipped ? &oldClip : nullptr);
    SDL_DestroyTexture(font);
    return true;
}

}  // namespace keel::uikit
