// Mapping SDL events to the engine's input and screen size.
#include "platform/window/window_input.h"

#include <algorithm>

#include "platform/engine/input.h"
#include "platform/engine/screen.h"

namespace keel::window {

using engine::Input;
using engine::KeyCode;
using engine::Screen;
using engine::Vec2;

namespace {

// Translates SDL events into injected pointer, touch, key, text and scroll input, and into a new
// screen size. BeginFrame comes first and ends a shortcut press left from the frame before; Apply
// then takes the events one by one, passing positions through FromWindow. Real fingers are kept in
// m_fingers and sent as a whole list by FingersChanged, while m_pointer holds the last pointer
// position, shared by the mouse, the fingers and the shortcut. Keys without a mapping give None
// and are dropped.
KeyCode KeyOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        default: return KeyCode::None;
    }
}

// The four fingers of the shortcut, a finger's breadth apart around the pointer.
std::vector<Vec2> FourTouchesAround(Vec2 p) {
    // A pointer at (100, 100) gives touches at (80, 100), (120, 100), (100, 80) and (100, 120).
    constexpr float SPREAD = 20;
    return {{p.x - SPREAD, p.y}, {p.x + SPREAD, p.y}, {p.x, p.y - SPREAD}, {p.x, p.y + SPREAD}};
}

}  // namespace

// The height is read at call time, so events after a resize are flipped with the new size: at
// height 720, y 100 becomes 620.
Vec2 WindowInput::FromWindow(float x, float y) { return {x, static_cast<float>(Screen::height()) - y}; }

void WindowInput::BeginFrame() {
    // The press stays down from its key event until this call, so the frame in between sees it
    // held.
    if (!m_shortcutHeld) return;
    m_shortcutHeld = false;
    // Sends the real fingers again, an empty list when there are none, in place of the four
    // made-up ones.
    FingersChanged();
    Input::InjectPointerUp(m_pointer);
}

void WindowInput::FingersChanged() {
    std::vector<Vec2> positions;
    for (const auto& finger : m_fingers) positions.push_back(finger.second);
    Input::InjectTouches(std::move(positions));
}

bool WindowInput::Apply(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: return false;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                Screen::SetSize(event.window.data1, event.window.data2);
            return true;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) return true;  // fingers come as touches
            m_pointer = FromWindow(float(event.motion.x), float(event.motion.y));
            Input::InjectPointerMove(m_pointer);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also synthesizes mouse events from touches; letting them through would press the
            // pointer twice for one finger.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                return true;
            m_pointer = FromWindow(float(event.button.x), float(event.button.y));
            if (event.type == SDL_MOUSEBUTTONDOWN) Input::InjectPointerDown(m_pointer);
            else Input::InjectPointerUp(m_pointer);
            return true;
        case SDL_MOUSEWHEEL: {
            // A flipped wheel reports reversed signs, so y 1 becomes -1 here.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            Input::InjectScroll({flip * float(event.wheel.x), flip * float(event.wheel.y)});
            return true;
        }
        case SDL_TEXTINPUT: Input::InjectText(event.text.text); return true;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == FOUR_TOUCH_KEY) {
                // Key repeats, and a second press before the next BeginFrame, are swallowed so
                // that one pointer down is paired with one up.
                if (event.key.repeat || m_shortcutHeld) return true;
                m_shortcutHeld = true;
                Input::InjectTouches(FourTouchesAround(m_pointer));
                Input::InjectPointerDown(m_pointer);
            } else if (KeyCode key = KeyOf(event.key.keysym.sym); key != KeyCode::None) {
                Input::InjectKey(key);
            }
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window: on a 1280x720 screen (0.5,
            // 0.25) is (640, 180), flipped to (640, 540).
            const Vec2 at = FromWindow(event.tfinger.x * float(Screen::width()),
                                       event.tfinger.y * float(Screen::height()));
            auto finger = std::find_if(m_fingers.begin(), m_fingers.end(),
                                       [&](const auto& f) { return f.first == event.tfinger.fingerId; });
            // Taken before the list changes, since adding or erasing invalidates the iterator. It
            // is also true for an unknown finger on an empty list, but is read only where the
            // finger was found.
            const bool first = finger == m_fingers.begin();
            if (event.type == SDL_FINGERDOWN) {
                if (finger != m_fingers.end()) return true;
                m_fingers.emplace_back(event.tfinger.fingerId, at);
                FingersChanged();
                // Only the step from no finger to one presses the pointer; later fingers add
                // touches alone.
                if (m_fingers.size() == 1) Input::InjectPointerDown(m_pointer = at);
            } else if (finger != m_fingers.end()) {
                if (event.type == SDL_FINGERMOTION) finger->second = at;
                else m_fingers.erase(finger);
                FingersChanged();
                // The first finger is the primary pointer; it lifts with the last one.
                if (first && event.type == SDL_FINGERMOTION) Input::InjectPointerMove(m_pointer = at);
                // With two fingers down, lifting one leaves the pointer pressed. The release uses
                // the last pointer position, not the place where the last finger lifted.
                if (m_fingers.empty()) Input::InjectPointerUp(m_pointer);
            }
            return true;
        }
        default: return true;
    }
}

}  // namespace keel::window
