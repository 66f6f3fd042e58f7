#pragma once
// Pointer input for the frame: what tests and the command line inject is seen by the next frame.
//
//   Input::InjectPointerDown({100, 200});
//   engine.Tick();
//   Input::GetMouseButtonDown(0);   // true during that frame only
//
// Main thread only.

#include "platform/engine/math.h"

namespace keel::engine {

class Input {
public:
    static bool GetMouseButtonDown(int button);  // pressed this frame
    static bool GetMouseButtonUp(int button);    // released this frame
    static bool GetMouseButton(int button);      // held
    static Vec3 mousePosition();
    static int touchCount();
    // The wheel or two-finger scroll of this frame (0 when none).
    static Vec2 mouseScrollDelta();

    static void InjectPointerDown(Vec2 position);
    static void InjectPointerUp(Vec2 position);
    static void InjectPointerMove(Vec2 position);
    static void InjectTouchCount(int count);
    static void InjectScroll(Vec2 delta);

    // Called by the frame loop at the start of a frame: applies what was injected.
    static void BeginFrame();
    static void Reset();
};

}  // namespace keel::engine
