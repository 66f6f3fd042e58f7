// Pointer and keyboard input state, advanced once per frame.
#include "platform/engine/input.h"

#include <algorithm>
#include <vector>

namespace keel::engine {
namespace {

struct InputState {
    bool held = false, down = false, up = false;
    Vec3 position;
    std::vector<Vec2> touches;
    std::string typed;           // this frame's inputString
    std::vector<KeyCode> keys;   // keys pressed this frame
    Vec2 scroll, pendingScroll;
    // Injected, applied at the next BeginFrame.
    bool pendingDown = false, pendingUp = false, pendingMove = false, pendingTouches = false;
    Vec2 pendingPosition;
    std::vector<Vec2> pendingTouchList;
    std::string pendingTyped;
    std::vector<KeyCode> pendingKeys;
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
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Vec2 Input::GetTouch(int index) {
    const std::vector<Vec2>& touches = S().touches;
    return index >= 0 && index < static_cast<int>(touches.size()) ? touches[index] : Vec2{};
}
const std::string& Input::inputString() { return S().typed; }
bool Input::GetKeyDown(KeyCode key) {
    const std::vector<KeyCode>& keys = S().keys;
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}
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
void Input::InjectTouches(std::vector<Vec2> positions) {
    S().pendingTouches = true;
    S().pendingTouchList = std::move(positions);
}

void Input::InjectText(const std::string& utf8) { S().pendingTyped += utf8; }

void Input::InjectKey(KeyCode key) {
    InputState& s = S();
    s.pendingKeys.push_back(key);
    switch (key) {
        case KeyCode::Backspace: s.pendingTyped += '\b'; break;
        case KeyCode::Return: s.pendingTyped += '\n'; break;
        case KeyCode::Escape: s.pendingTyped += '\x1b'; break;
        default: break;
    }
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
    if (s.pendingTouches) {
        s.touches = std::move(s.pendingTouchList);
        s.pendingTouchList.clear();
    } else if (s.pendingDown || s.pendingUp) {
        s.touches.clear();
        if (s.held) s.touches.push_back({s.position.x, s.position.y});
    }
    s.pendingDown = s.pendingUp = s.pendingMove = s.pendingTouches = false;
    s.typed = std::move(s.pendingTyped);
    s.pendingTyped.clear();
    s.keys = std::move(s.pendingKeys);
    s.pendingKeys.clear();
}

void Input::Reset() { S() = InputState{}; }

}  // namespace keel::engine
