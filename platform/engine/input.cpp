// Pointer input state, advanced once per frame.
#include "platform/engine/input.h"

namespace keel::engine {
namespace {

struct InputState {
    bool held = false, down = false, up = false;
    Vec3 position;
    int touches = 0;
    Vec2 scroll, pendingScroll;
    // Injected, applied at the next BeginFrame.
    bool pendingDown = false, pendingUp = false, pendingMove = false, pendingTouches = false;
    Vec2 pendingPosition;
    int pendingTouchCount = 0;
};

InputState& S() {
    static InputState state;
    return state;
}

}  // namespace

bool Input::GetMouseButtonDown(int button) { return button == 0 && S().down; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && S().up; }
bool Input::GetMouseButton(int button) { return button == 0 && S().held; }
Vec3 Input::mousePosition() { return S().position; }
int Input::touchCount() { return S().touches; }
Vec2 Input::mouseScrollDelta() { return S().scroll; }

void Input::InjectPointerDown(Vec2 p) {
    S().pendingDown = true;
    InjectPointerMove(p);
}
void Input::InjectPointerUp(Vec2 p) {
    S().pendingUp = true;
    InjectPointerMove(p);
}
void Input::InjectPointerMove(Vec2 p) {
    S().pendingMove = true;
    S().pendingPosition = p;
}
void Input::InjectTouchCount(int count) {
    S().pendingTouches = true;
    S().pendingTouchCount = count;
}

void Input::InjectScroll(Vec2 delta) { S().pendingScroll = S().pendingScroll + delta; }

void Input::BeginFrame() {
    InputState& s = S();
    s.scroll = s.pendingScroll;
    s.pendingScroll = {};
    s.down = s.pendingDown;
    s.up = s.pendingUp;
    if (s.pendingDown) s.held = true;
    if (s.pendingUp) s.held = false;
    if (s.pendingMove) s.position = {s.pendingPosition.x, s.pendingPosition.y, 0};
    if (s.pendingTouches) s.touches = s.pendingTouchCount;
    else if (s.pendingDown || s.pendingUp) s.touches = s.held ? 1 : 0;
    s.pendingDown = s.pendingUp = s.pendingMove = s.pendingTouches = false;
}

void Input::Reset() { S() = InputState{}; }

}  // namespace keel::engine
