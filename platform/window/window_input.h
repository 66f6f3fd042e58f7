#pragma once
// WindowInput: turns the desktop window's SDL events into engine::Input and engine::Screen:
// the left mouse button as the primary pointer, motion, the wheel, typed text, the editing keys
// Input knows, fingers as touches, a resize as the new screen size, and F12 as a press with four
// touches at the pointer (the log console's gesture). SDL counts y downwards from the top; the
// engine upwards from the bottom.
//
//   WindowInput input;
//   input.BeginFrame();
//   while (SDL_PollEvent(&event)) if (!input.Apply(event)) closed = true;
//
// Main thread only, with the window's events.

#include <SDL2/SDL.h>

#include <utility>
#include <vector>

#include "platform/engine/math.h"

namespace keel::window {

class WindowInput {
public:
    // The desktop shortcut for a press with four touches.
    static constexpr SDL_Keycode FOUR_TOUCH_KEY = SDLK_F12;

    // Before the frame's events: lifts the touches the shortcut pressed on the frame before.
    void BeginFrame();
    // Applies one event; false when it asks to close the window.
    bool Apply(const SDL_Event& event);

private:
    // A point of the window in the engine's bottom-up screen pixels.
    static engine::Vec2 FromWindow(float x, float y);
    void FingersChanged();

    std::vector<std::pair<SDL_FingerID, engine::Vec2>> m_fingers;  // in the order they landed
    engine::Vec2 m_pointer{};
    bool m_shortcutHeld = false;
};

}  // namespace keel::window
