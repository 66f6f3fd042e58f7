// UILuaBehaviour: the window events reaching "uiFuncCall" in order, and the listener rules of
// each control binding, with the real LuaJIT host and the real controls.
#include "shell/script/ui_lua_behaviour.h"

#include <gtest/gtest.h>

#include "platform/uikit/button.h"
#include "platform/uikit/input_field.h"
#include "platform/uikit/slider.h"
#include "platform/uikit/toggle.h"
#include "shell/media/audio_manager.h"
#include "shell/ui/repeat_press_event_trigger.h"
#include "shell/ui/ugui_for_drag.h"
#include "tests/shell/script/ui_script_fixture.h"

using namespace keel;
using engine::GameObject;
using shell::UILuaBehaviour;

namespace {

// Builds a window with one control of each kind, attaches the behaviour and checks what reaches
// Lua when the window or a control changes. Functions are bound in two ways: tests take a
// reference through Fn when they must ask later whether it was released, or a Lua chunk calls the
// binding itself. The script functions mostly append to a global string, so one comparison covers
// the order, number and arguments of the calls. The client must exist first, since Fn, Run and
// Trace work on its state.
GameObject* Control(GameObject* parent, const char* name) {
    GameObject* go = GameObject::Create(name, GameObject::TransformKind::Rect);
    go->transform()->SetParent(parent->transform(), false);
    return go;
}

class UILuaBehaviourTest : public keel::testing::UiScriptTest {
protected:
    // No frame is run here, so each test begins before the window's start event and decides itself
    // when that comes.
    UILuaBehaviourTest() {
        AddClient();
        window = GameObject::Create("Win", GameObject::TransformKind::Rect);
        button = Control(window, "btn")->AddComponent<uikit::Button>();
        toggle = Control(window, "tog")->AddComponent<uikit::Toggle>();
        input = Control(window, "input")->AddComponent<uikit::InputField>();
        slider = Control(window, "slider")->AddComponent<uikit::Slider>();
        // Leaves room for the value 3 that the slider test sets.
        slider->maxValue = 10;
        // An object with no control on it, for the tests of bindings that find nothing to bind to.
        Control(window, "plain");
        ui = window->AddComponent<UILuaBehaviour>();
    }
    // The script function global name as a reference the behaviour can own.
    static UILuaBehaviour::LuaFunctionRef Fn(const char* name) {
        return shell::LuaClient::GetMainState()->GetFunction(name);
    }

    // These are plain pointers to objects in the engine's scene. Once a test destroys the window
    // they must not be used again.
    GameObject* window;
    uikit::Button* button;
    uikit::Toggle* toggle;
    uikit::InputField* input;
    uikit::Slider* slider;
    UILuaBehaviour* ui;
};

}  // namespace

TEST_F(UILuaBehaviourTest, WindowEventsComeInLifecycleOrder) {
    EXPECT_EQ(Trace(), "") << "nothing before the first frame";
    eng().RunFrames(1);
    // The "obj:" prefix shows that Start receives the scene object, while the other events receive
    // the window's name as a string.
    EXPECT_EQ(Trace(), "Start(obj:Win) OnShow(Win) ");
    EXPECT_TRUE(ui->isInit);
    // Switching the object off and disabling the component must both count as closing. The trace
    // is compared without running a frame, so these events are delivered inside the calls.
    window->SetActive(false);
    window->SetActive(true);
    ui->setEnabled(false);
    EXPECT_EQ(Trace(), "Start(obj:Win) OnShow(Win) OnClose(Win) OnShow(Win) OnClose(Win) ");
    // Enabling adds one more OnShow, which the reset of trace then removes, so that the last
    // comparison holds only what the destruction causes.
    ui->setEnabled(true);
    ASSERT_EQ(Run("trace = ''"), "");
    // Destroy takes effect in the next frame. The window is showing at that point, so OnClose has
    // to come before OnDestroy.
    engine::Engine::Destroy(window);
    eng().RunFrames(1);
    EXPECT_EQ(Trace(), "OnClose(Win) OnDestroy(Win) ");
}

TEST_F(UILuaBehaviourTest, AWindowDisabledBeforeItsFirstFrameClosesBeforeItStarts) {
    // Closing is reported even though the window was never shown, so scripts must accept an
    // OnClose without an earlier OnShow.
    window->SetActive(false);
    EXPECT_EQ(Trace(), "OnClose(Win) ");
    // The window is inactive during this frame, so its start event is not sent and stays due for
    // the first frame in which it is active.
    eng().RunFrames(1);
    window->SetActive(true);
    EXPECT_EQ(Trace(), "OnClose(Win) ") << "no show before the start event";
    eng().RunFrames(1);
    EXPECT_EQ(Trace(), "OnClose(Win) Start(obj:Win) OnShow(Win) ");
}

TEST_F(UILuaBehaviourTest, ASecondButtonBindingReleasesTheFirstAndDropsTemplateListeners) {
    int templateClicks = 0;
    button->onClick.AddListener([&] { ++templateClicks; });
    ASSERT_EQ(Run("clicks = '' function f1(go) clicks = clicks .. 'f1:' .. go.name .. ' ' end "
                  "function f2(go) clicks = clicks .. 'f2:' .. go.name .. ' ' end"),
              "");
    // The test keeps its own references, so it can still ask IsDisposed after the behaviour has
    // let the functions go.
    auto f1 = Fn("f1"), f2 = Fn("f2");
    ui->AddButtonClick(button->gameObject(), f1);
    ui->AddButtonClick(button->gameObject(), f2);
    EXPECT_TRUE(f1->IsDisposed());
    // The simulated click and the button's own event must both lead to the bound function, hence
    // two entries for f2 and none for f1.
    ui->SimulateButtonClick(button->gameObject());
    button->onClick.Invoke();
    EXPECT_EQ(Text("clicks"), "f2:btn f2:btn ");
    EXPECT_EQ(templateClicks, 0) << "the template's own listeners no longer run";

    // Removal releases the function and drops the stored entry, but the listener stays on the
    // button, as the count of 1 below shows.
    ui->RemoveClick(button->gameObject());
    EXPECT_TRUE(f2->IsDisposed());
    EXPECT_TRUE(ui->buttons.empty());
    shell::AudioManager* audio = shell::AudioManager::instance();
    // Audio is switched on so that the click after the removal leaves something to check, namely
    // the sound's name in the waiting list.
    audio->setEnableAudio(true);
    button->onClick.Invoke();
    EXPECT_EQ(Text("clicks"), "f2:btn f2:btn ") << "a removed function is not called";
    EXPECT_EQ(button->onClick.listenerCount(), 1);
    // No sound template here: the click sound waits for its load.
    EXPECT_EQ(audio->waitPlayAudio(), (std::vector<std::string>{"sound_click"}))
        << "the listener stays and plays the sound";
}

TEST_F(UILuaBehaviourTest, ARepeatPressBindingReplacesTheTriggersListeners) {
    auto* repeat = button->gameObject()->AddComponent<shell::util::RepeatPressEventTrigger>();
    int earlier = 0;
    // This listener is there before the binding. It must stay at 0 calls, because binding clears
    // the trigger's earlier listeners.
    repeat->onLongPress.AddListener([&] { ++earlier; });
    ASSERT_EQ(Run("held = 0 function onHeld(go) held = held + 1 heldName = go.name end"), "");
    auto f = Fn("onHeld");
    ui->AddRepeatButtonEvent(button->gameObject(), f);
    repeat->onLongPress.Invoke();
    repeat->onLongPress.Invoke();
    EXPECT_EQ(earlier, 0);
    EXPECT_EQ(Run("assert(held == 2 and heldName == 'btn')"), "");
    EXPECT_TRUE(ui->buttons.empty()) << "not kept among the buttons";
}

TEST_F(UILuaBehaviourTest, TheFirstToggleBindingStaysAndGetsTheSceneObject) {
    ASSERT_EQ(Run("got = '' function t1(go) got = got .. 't1:' .. tostring(go.name) .. ' ' end "
                  "function t2(go) got = got .. 't2 ' end"),
              "");
    auto t1 = Fn("t1"), t2 = Fn("t2");
    ui->AddToggleValueChanged(toggle->gameObject(), t1);
    // The rule is the opposite of the one for buttons: the second binding is ignored, so t1 stays
    // in place and t2 is not released.
    ui->AddToggleValueChanged(toggle->gameObject(), t2);
    EXPECT_FALSE(t2->IsDisposed()) << "the ignored function is the caller's";
    // The function gets the toggle's object and not its new value, so switching on and switching
    // off write the same text.
    toggle->setIsOn(true);
    toggle->setIsOn(false);
    EXPECT_EQ(Text("got"), "t1:tog t1:tog ");
    ui->ClearToggle();
    EXPECT_TRUE(t1->IsDisposed());
    // The toggle was left off, so this is a real change, and the unchanged text is due to
    // ClearToggle.
    toggle->setIsOn(true);
    EXPECT_EQ(Text("got"), "t1:tog t1:tog ");
}

TEST_F(UILuaBehaviourTest, InputListenersAccumulateAndSliderListenersAreReplaced) {
    ASSERT_EQ(Run(R"(
        got = ''
        ui = Engine.GameObject.Find("Win"):GetComponent("UILuaBehaviour")
        local win = Engine.GameObject.Find("Win").transform
        local input, slider = win:Find("input").gameObject, win:Find("slider").gameObject
        ui:AddInputValueChanged(input, function(go) got = got .. 'a:' .. go.name .. ' ' end)
        ui:AddInputValueChanged(input, function(go) got = got .. 'b ' end)
        ui:AddInputEndEdit(input, function(go) got = got .. 'end:' .. go.name .. ' ' end)
        ui:AddSliderValueChange(slider, function(v) got = got .. 'old ' end)
        ui:AddSliderValueChange(slider, function(v) got = got .. 'v=' .. v .. ' ' end)
    )"),
              "");
    // Both input functions run, in the order they were added. Setting the text does not count as
    // ending the edit, so no "end:" entry appears.
    input->setText("hi");
    // Only the second slider function is left, so "old" is missing. It receives the number itself,
    // and Lua writes a whole number without a fraction, giving v=3.
    slider->setValue(3);
    EXPECT_EQ(Text("got"), "a:input b v=3 ");
}

TEST_F(UILuaBehaviourTest, MissingControlsAreScriptErrorsButButtonFunctionsStayStored) {
    ASSERT_EQ(Run("ui = Engine.GameObject.Find('Win'):GetComponent('UILuaBehaviour') "
                  "plain = Engine.GameObject.Find('plain')"),
              "");
    // The function is stored first and the Button looked up second, so the error leaves one entry
    // behind in buttons.
    EXPECT_NE(Run("ui:AddButtonClick(plain, function() end)").find("has no Button"),
              std::string::npos);
    EXPECT_EQ(ui->buttons.size(), 1u) << "stored before the button was looked up";
    EXPECT_NE(Run("ui:AddSliderValueChange(plain, function() end)").find("has no Slider"),
              std::string::npos);
    EXPECT_EQ(Run("ui:AddButtonClick(nil, function() end) ui:AddToggleValueChanged(plain, nil)"), "")
        << "an absent object or function does nothing";
    // A missing drag component is only logged, whereas a missing Button or Slider raises a script
    // error.
    EXPECT_EQ(Run("ui:AddEndDrag(plain, function() end)"), "");
    EXPECT_TRUE(Logged("the game object can;t drag "));

    // The reference is copied out first because ui, and buttons with it, goes away with the
    // window.
    auto stored = ui->buttons.begin()->second;
    engine::Engine::DestroyImmediate(window);
    EXPECT_TRUE(stored->IsDisposed()) << "released when the window goes";
}

TEST_F(UILuaBehaviourTest, EndDragCallsTheFunctionWithTheVector) {
    auto* drag = Control(window, "drag")->AddComponent<shell::UGUIForDrag>();
    ASSERT_EQ(Run("function onEnd(v) endX, endY = tostring(v.x), tostring(v.y) end"), "");
    ui->AddEndDrag(drag->gameObject(), Fn("onEnd"));
    // The delegate is invoked directly with a vector, so no pointer input is needed. Whole numbers
    // print without a decimal part, hence "12" and "-3".
    drag->EndDragDelegate()({12, -3});
    EXPECT_EQ(Text("endX"), "12");
    EXPECT_EQ(Text("endY"), "-3");
}

TEST_F(UILuaBehaviourTest, NumberAnimationEndsAtItsTargetAndReleasesItsFunction) {
    // count records each value, and check requires at least ten of them, never falling, with some
    // fraction among them and exactly 100 at the end. The fraction shows that steps are not
    // rounded to whole numbers.
    ASSERT_EQ(Run(R"(
        values = {}
        function count(v) values[#values + 1] = v end
        function check()
            assert(#values >= 10, #values)
            local fractional = false
            for i = 2, #values do
                assert(values[i] >= values[i - 1], "not increasing")
                if values[i] ~= math.floor(values[i]) then fractional = true end
            end
            assert(fractional, "no fractional value")
            assert(values[#values] == 100, values[#values])
            return #values
        end
    )"),
              "");
    auto f = Fn("count");
    ui->AddNumberAnimation(f, 0, 100, 1);
    // The animation lasts 1 second, so 1.2 seconds of frames go past its end and leave time for
    // the function to be released.
    eng().RunFrames(60);  // 1.2 s of 0.02 s frames
    EXPECT_EQ(Run("local n = check() assert(#values == n)"), "");
    EXPECT_TRUE(f->IsDisposed());
}
