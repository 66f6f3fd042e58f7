// WindowInput: SDL events as the engine's input and screen, no display needed: y turned upwards,
// the left button as the primary pointer, the wheel, text and keys, fingers as touches, F12 as a
// four-finger press for one frame, and the events that close the window.
#include "platform/window/window_input.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/engine/input.h"
#include "platform/engine/screen.h"
#include "tests/platform/engine/engine_fixture.h"

using namespace keel::engine;
using keel::window::WindowInput;

namespace {

constexpr int WIDTH = 800, HEIGHT = 600;

class WindowInputTest : public keel::testing::EngineTest {
protected:
    WindowInputTest() {
        Input::Reset();
        Screen::SetSize(WIDTH, HEIGHT);
    }
    ~WindowInputTest() override { Input::Reset(); }

    // The events applied as one frame's, then the frame.
    void Frame(std::initializer_list<SDL_Event> events) {
        input.BeginFrame();
        for (const SDL_Event& e : events) EXPECT_TRUE(input.Apply(e));
        eng().Tick();
    }
    static SDL_Event Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event Key(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        return e;
    }

    WindowInput input;
};

TEST_F(WindowInputTest, TheLeftButtonIsThePrimaryPointerCountedFromTheBottom) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 10;
    motion.motion.y = 20;
    Frame({motion});
    EXPECT_EQ(Input::mousePosition(), (Vec3{10, HEIGHT - 20, 0}));
    Frame({Button(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_BUTTON_RIGHT)});
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    Frame({Button(SDL_MOUSEBUTTONDOWN, 100, 0)});
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), (Vec3{100, HEIGHT, 0}));
    Frame({Button(SDL_MOUSEBUTTONUP, 150, HEIGHT)});
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::mousePosition(), (Vec3{150, 0, 0}));
    // SDL's pointer copies of fingers are not pointer presses of their own.
    SDL_Event copy = Button(SDL_MOUSEBUTTONDOWN, 5, 5);
    copy.button.which = SDL_TOUCH_MOUSEID;
    Frame({copy});
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
}

TEST_F(WindowInputTest, WheelTextAndKeysArriveAsTheEngineKnowsThem) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    SDL_Event flipped = wheel;
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    flipped.wheel.y = 1;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "名a");
    Frame({wheel, flipped, text, Key(SDLK_BACKSPACE), Key(SDLK_LEFT), Key(SDLK_RETURN), Key(SDLK_UP)});
    EXPECT_EQ(Input::mouseScrollDelta(), (Vec2{0, 1}));
    EXPECT_EQ(Input::inputString(), "名a\b\n");
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::LeftArrow));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Return));
}

TEST_F(WindowInputTest, FingersAreTouchesAndTheFirstIsThePointer) {
    Frame({Finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f), Finger(SDL_FINGERDOWN, 9, 0.75f, 0.5f)});
    EXPECT_EQ(Input::touchCount(), 2);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::GetTouch(0), (Vec2{200, 300}));
    EXPECT_EQ(Input::GetTouch(1), (Vec2{600, 300}));
    Frame({Finger(SDL_FINGERMOTION, 7, 0.5f, 0.25f), Finger(SDL_FINGERUP, 9, 0.75f, 0.5f)});
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::mousePosition(), (Vec3{400, 450, 0}));
    EXPECT_TRUE(Input::GetMouseButton(0));
    Frame({Finger(SDL_FINGERUP, 7, 0.5f, 0.25f)});
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST_F(WindowInputTest, F12PressesFourTouchesForOneFrame) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 400;
    motion.motion.y = 300;
    SDL_Event repeat = Key(WindowInput::FOUR_TOUCH_KEY);
    repeat.key.repeat = 1;
    Frame({motion, Key(WindowInput::FOUR_TOUCH_KEY), repeat});
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::touchCount(), 4);
    Frame({repeat});
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::touchCount(), 0);
    Frame({});
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
}

TEST_F(WindowInputTest, ResizingSetsTheScreenAndClosingAsksToEnd) {
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resized.window.data1 = 1024;
    resized.window.data2 = 768;
    EXPECT_TRUE(input.Apply(resized));
    EXPECT_EQ(Screen::width(), 1024);
    EXPECT_EQ(Screen::height(), 768);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_FALSE(input.Apply(close));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(input.Apply(quit));
}

}  // namespace
