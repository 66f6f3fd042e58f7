#pragma once
// Pointer and keyboard input for the frame: what tests and the command line inject is seen by the
// next frame.
//
//   Input::InjectPointerDown({100, 200});
//   Input::InjectText("名字"); Input::InjectKey(KeyCode::Return);
//   engine.Tick();
//   Input::GetMouseButtonDown(0);   // true during that frame only
//   Input::inputString();           // "名字\n": typed text and editing keys, in order
//   Input::InjectTouches({{10, 10}, {20, 10}, {30, 10}, {40, 10}});   // four fingers down
//
// Main thread only.

#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace keel::engine {

// The keys the engine reports; text itself arrives as UTF-8 through InjectText.
enum class KeyCode { None, Backspace, Delete, Tab, Return, Escape, LeftArrow, RightArrow, Home, End };

class Input {
public:
    static bool GetMouseButtonDown(int button);  // pressed this frame
    static bool GetMouseButtonUp(int button);    // released this frame
    static bool GetMouseButton(int button);      // held
    static Vec3 mousePosition();
    // The fingers on the screen: touchCount() of them, GetTouch(0 .. touchCount() - 1).
    static int touchCount();
    static Vec2 GetTouch(int index);  // its position; (0, 0) outside that range
    // The text typed this frame in UTF-8, in typing order, with the editing keys among it:
    // Backspace as '\b', Return as '\n', Escape as '\x1b' (other keys only in GetKeyDown).
    static const std::string& inputString();
    static bool GetKeyDown(KeyCode key);  // pressed this frame
    // The wheel or two-finger scroll of this frame (0 when none).
    static Vec2 mouseScrollDelta();

    static void InjectPointerDown(Vec2 position);
    static void InjectPointerUp(Vec2 position);
    static void InjectPointerMove(Vec2 position);
    // The fingers on the screen from the next frame on (replacing the one finger a pointer
    // press stands for); an empty list lifts them all. Pointer presses stay separate injections.
    static void InjectTouches(std::vector<Vec2> positions);
    static void InjectText(const std::string& utf8);
    static void InjectKey(KeyCode key);  // pressed and released within the next frame
    static void InjectScroll(Vec2 delta);

    // Called by the frame loop at the start of a frame: applies what was injected.
    static void BeginFrame();
    static void Reset();
};

}  // namespace keel::engine
