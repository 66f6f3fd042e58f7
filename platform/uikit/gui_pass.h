#pragma once
// The immediate-mode GUI pass: components that draw an immediate-mode GUI (Dear ImGui) in
// OnGUI() once a frame, after every LateUpdate; the pass feeds the GUI the frame's pointer, wheel
// and typed text, and an overlay of the scene renderer draws the result over everything else, in
// the window and in snapshots alike (no window is needed).
//
//   struct Hello : GuiBehaviour {
//       void OnGUI() override { if (ImGui::Button("hi")) Log::Info("hi"); }
//   };
//   GameObject::Create("Hello")->AddComponent<Hello>();
//
// Main thread only. The engine owns the pass (a service made with every engine); components
// only register with it while they exist.

#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace keel::uikit {

// A component with an immediate-mode GUI. OnGUI runs while it is active and enabled, between the
// pass's start and end of the GUI frame; it may call the GUI library's functions directly.
class GuiBehaviour : public engine::ScriptComponent {
public:
    GuiBehaviour();
    ~GuiBehaviour() override;
    virtual void OnGUI() = 0;
};

// How a label's text looks.
struct GuiTextStyle {
    engine::Color textColor{1, 1, 1, 1};
    bool wordWrap = false;
    int fontSize = 0;  // pixels; 0 for the GUI's own size
};

// A label of text in a style, at the GUI's current place. Only inside OnGUI.
void GuiLabel(std::string_view text, const GuiTextStyle& style);

// A scroll view size pixels large (0 on an axis: the rest of the space; negative: the rest less
// that much), scrolled to position (pixels from its top left); Begin and End pair as a GUI
// library child does. End returns the position after this frame's scrolling (wheel, scroll bar
// drags), to pass back in next frame. Only inside OnGUI.
void GuiBeginScrollView(std::string_view id, engine::Vec2 position, engine::Vec2 size);
engine::Vec2 GuiEndScrollView();

// The pixel size the GUI's font is made at; other sizes are scaled from it.
inline constexpr int GUI_FONT_PIXELS = 25;

}  // namespace keel::uikit
