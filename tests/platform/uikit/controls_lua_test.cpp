// The controls from Lua: event lists taking Lua functions, the notifying properties, the input
// field's validation delegate and content types, and scroll positions.
#include "platform/uikit/controls_lua.h"

#include <gtest/gtest.h>

#include "platform/luahost/engine_types.h"
#include "platform/luahost/luahost.h"
#include "platform/uikit/button.h"
#include "platform/uikit/input_field.h"
#include "platform/uikit/scroll_view.h"
#include "platform/uikit/slider.h"
#include "platform/uikit/toggle.h"
#include "platform/uikit/uikit_lua.h"
#include "tests/platform/luahost/lua_scripting.h"
#include "tests/platform/uikit/controls_fixture.h"

namespace keel::testing {
namespace {

// Runs Lua scripts against live controls and checks the outcome from both sides. A test creates
// controls in C++, hands them to Lua as globals, lets a script set properties or add listeners,
// then drives them by pointer, by keys or from the script. Results come back through Eval or are
// read from the C++ object, which shows that both sides work on the same control.
class ControlsLua : public ControlsTest, public LuaScripting {
protected:
    // Both registrations happen before a test body can run a script, since the scripts rely on
    // names such as Engine.KeyCode and UI.InputField.
    ControlsLua() {
        luahost::RegisterEngineTypes(lua.L());
        RegisterUikitLua(lua.L());
    }
};

TEST_F(ControlsLua, EventListsTakeLuaFunctions) {
    auto* button = Control<Button>("ok", root, {100, 100, 200, 50});
    auto* toggle = Control<Toggle>("t", root, {400, 100, 50, 50});
    Global("button", button);
    Global("toggle", toggle);
    RunLua(R"(
        clicks, seen = 0, {}
        local id = button.onClick:AddListener(function() clicks = clicks + 1 end)
        button.onClick:AddListener(function() clicks = clicks + 10 end)
        button.onClick:RemoveListener(id)
        toggle.onValueChanged:AddListener(function(on) seen[#seen + 1] = tostring(on) end)
    )");
    Frame();
    Tap({150, 120});
    // The first listener was removed by its id, so the tap adds 10 and not 11. Invoke then adds
    // another 10 without any pointer.
    EXPECT_EQ(Eval<int>("clicks"), 10);
    RunLua("button.onClick:Invoke()");
    EXPECT_EQ(Eval<int>("clicks"), 20);
    EXPECT_EQ(Eval<int>("button.onClick.listenerCount"), 1);
    RunLua("button.onClick:RemoveAllListeners()");
    EXPECT_EQ(button->onClick.listenerCount(), 0);

    // The assignment notifies with true, the second call is silent, and Invoke passes true to the
    // listeners without touching the toggle. Hence two entries in seen and a toggle that is off.
    RunLua("toggle.isOn = true; toggle:SetIsOnWithoutNotify(false); toggle.onValueChanged:Invoke(true)");
    EXPECT_EQ(Eval<std::string>("table.concat(seen, ' ')"), "true true");
    EXPECT_FALSE(toggle->isOn());

    // Lua keeps the list after its button is destroyed. Using it must raise a Lua error, which
    // pcall catches and select(2, ...) picks out as the message.
    RunLua("list = button.onClick");
    engine::Engine::DestroyImmediate(button->gameObject());
    EXPECT_NE(std::string(Eval<std::string>("select(2, pcall(list.Invoke, list))"))
                  .find("destroyed object's event list"),
              std::string::npos);
}

TEST_F(ControlsLua, TheValidationDelegateAndContentTypesFromLua) {
    auto* field = Control<InputField>("name", root, {100, 300, 300, 40});
    Global("field", field);
    RunLua(R"(
        field.contentType = UI.InputField.ContentType.Alphanumeric
        field.characterLimit = 4
        field.onValidateInput = function(text, pos, ch)
            if ch == "x" then return nil end
            return ch:upper()
        end
        ended = nil
        field.onEndEdit:AddListener(function(text) ended = text end)
    )");
    EXPECT_EQ(field->contentType, InputField::ContentType::Alphanumeric);
    Tap({150, 320});
    // The delegate drops x and raises the rest to capitals. It lets the hyphen through, so the
    // content type must be what removes it. A, B, C and D then fill the limit of 4, and e is
    // refused.
    Type("axb-cde");
    Key(KeyCode::Return);
    EXPECT_TRUE(Eval<bool>(  // scripts see the frame's keys too
        "Engine.Input.GetKeyDown(Engine.KeyCode.Return) and Engine.Input.inputString == '\\n'"));
    EXPECT_EQ(field->text(), "ABCD");
    EXPECT_EQ(Eval<std::string>("ended"), "ABCD");
    for (const auto& line : logs) EXPECT_NE(line.first, LogType::Error) << line.second;
    // Text assigned by a script bypasses the delegate, or it would read ZZ.
    RunLua("field.text = 'zz'");
    EXPECT_EQ(field->text(), "zz");
    RunLua("field.onValidateInput = nil");
    EXPECT_FALSE(field->onValidateInput);
}

TEST_F(ControlsLua, SlidersAndScrollViewsFromLua) {
    auto* slider = Control<Slider>("s", root, {100, 100, 200, 20});
    auto* view = Control<ScrollView>("view", root, {400, 100, 200, 200});
    // The content spans y -400..200 in a view 200 high, so it starts with its top edge at the
    // view's top. Position 0 shows the bottom, which lifts it by 400 to y 0.
    RectTransform* content = Rt(Box("Content", view->gameObject(), {0, -400, 200, 600}));
    view->content = content;
    Global("slider", slider);
    Global("view", view);
    RunLua(R"(
        got = nil
        slider.maxValue = 10
        slider.wholeNumbers = true
        slider.onValueChanged:AddListener(function(v) got = v end)
        slider.value = 3.4
        view.movementType = UI.ScrollView.MovementType.Clamped
        view.verticalNormalizedPosition = 0
    )");
    // 3.4 is rounded to 3 by wholeNumbers before the listener sees it, and 3 of 10 gives the
    // normalized 0.3.
    EXPECT_FLOAT_EQ(Eval<float>("got"), 3);
    EXPECT_FLOAT_EQ(Eval<float>("slider.normalizedValue"), 0.3f);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0);
    EXPECT_FLOAT_EQ(Eval<float>("view.normalizedPosition.y"), 0);
    EXPECT_EQ(view->movementType, ScrollView::MovementType::Clamped);
}

}  // namespace
}  // namespace keel::testing
