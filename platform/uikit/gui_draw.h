#pragma once
// DrawGui(renderer, drawData): draws one frame of the immediate-mode GUI's draw lists with
// SDL_RenderGeometry (so the software renderer of snapshots draws it as the window's does), the
// font atlas uploaded as a texture of that renderer for the call.
//
//   DrawGui(sdlRenderer, ImGui::GetDrawData());
//
// The thread that owns the renderer; nothing is kept between calls (a renderer may be short-lived,
// as a snapshot's is).

struct SDL_Renderer;
struct ImDrawData;

namespace keel::uikit {

// False, after logging, when the font texture cannot be made; draws nothing for null or empty
// draw data.
bool DrawGui(SDL_Renderer* renderer, const ImDrawData* drawData);

}  // namespace keel::uikit
