// Script bindings of the controls and their event lists.
#include "platform/uikit/controls_lua.h"

#include <tuple>
#include <utility>

#include "platform/luahost/class_binding.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/delegate.h"
#include "platform/luahost/member_binding.h"
#include "platform/luahost/reflected_properties.h"
#include "platform/uikit/button.h"
#include "platform/uikit/event_list_lua.h"
#include "platform/uikit/font.h"
#include "platform/uikit/input_field.h"
#include "platform/uikit/scroll_view.h"
#include "platform/uikit/slider.h"
#include "platform/uikit/toggle.h"
#include "platform/uikit/utf8_encode.h"

namespace keel::uikit {
namespace {
// What a script's validation function answers: the first character of a string, or nothing
// (nil or anything else) to refuse the character.
struct ScriptChar {
    // Zero doubles as the refusal: Check below returns it both for a value that is not a string
    // and for an empty string.
    char32_t value = 0;
};
}  // namespace
}  // namespace keel::uikit

namespace keel::luahost {
// Lets Check<std::function<ScriptChar(...)>> convert what a script's function returns. A
// specialization has to live in its primary template's namespace and be declared before its first
// use, so keel::uikit is closed and reopened around it, ahead of InputField_set_onValidateInput.
template <>
struct Stack<uikit::ScriptChar> {
    static uikit::ScriptChar Check(lua_State* L, int i) {
        // The exact type is tested because lua_tolstring would also accept a number and turn it
        // into a string in place. A validator that returns 5 therefore refuses the character,
        // while one that returns "5" inserts it.
        if (lua_type(L, i) != LUA_TSTRING) return {};
        size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        // The length is passed along, so a zero byte inside the string does not cut it short. Only
        // the first code point counts: "ab" gives a, and a string that starts with a malformed
        // byte gives U+FFFD, as DecodeUtf8 reports it.
        const std::vector<uikit::CodePoint> chars = uikit::DecodeUtf8({s, n});
        return {chars.empty() ? 0 : chars.front().value};
    }
};
}  // namespace keel::luahost

namespace keel::uikit {
namespace {

using luahost::Check;
using luahost::CheckObject;
using luahost::CheckShared;
using luahost::Member;
using luahost::MemberKind;
using luahost::Push;

// Selectable: IsInteractable(), currentSelectionState (a number: normal 0, highlighted 1,
// pressed 2, disabled 3); the reflected fields.
constexpr Member SELECTABLE[] = {
    luahost::BoundMethod<&Selectable::IsInteractable>("IsInteractable"),
    luahost::BoundGet<&Selectable::currentSelectionState>("currentSelectionState"),
};

// Button: onClick.
constexpr Member BUTTON[] = {EventsGet<&Button::onClick>("onClick")};

// Toggle: isOn (writing notifies), SetIsOnWithoutNotify(on), onValueChanged(bool).
constexpr Member TOGGLE[] = {
    luahost::BoundGet<&Toggle::isOn>("isOn"),
    luahost::BoundSet<&Toggle::setIsOn>("isOn"),
    luahost::BoundMethod<&Toggle::SetIsOnWithoutNotify>("SetIsOnWithoutNotify"),
    EventsGet<&Toggle::onValueChanged>("onValueChanged"),
};

// ToggleGroup: AnyTogglesOn(), SetAllTogglesOff([sendCallback]), ActiveToggles().
int ToggleGroup_SetAllTogglesOff(lua_State* L) {
    // The object is argument 1 and the flag argument 2; a call without the flag passes true.
    CheckObject<ToggleGroup>(L, 1)->SetAllTogglesOff(luahost::Opt<bool>(L, 2, true));
    return 0;
}
// SetAllTogglesOff goes through the function above, which supplies the default argument; the other
// two entries bind the C++ methods directly.
constexpr Member TOGGLE_GROUP[] = {
    luahost::BoundMethod<&ToggleGroup::AnyTogglesOn>("AnyTogglesOn"),
    KEEL_LUA_METHOD(ToggleGroup, SetAllTogglesOff),
    luahost::BoundMethod<&ToggleGroup::ActiveToggles>("ActiveToggles"),
};

// InputField: text (writing notifies), SetTextWithoutNotify, caretPosition, isFocused,
// ActivateInputField(), DeactivateInputField(), onValueChanged(text), onEndEdit(text),
// onValidateInput: function(text, pos, ch) returning the character to insert or nil to refuse
// it (pos counts characters from 0; characters are one-character strings), nil for none.
int InputField_set_onValidateInput(lua_State* L) {
    // Called as a property setter: the field is argument 1 and the assigned value argument 2.
    InputField* field = CheckObject<InputField>(L, 1);
    // Nil is handled before the function check, because it clears the validator instead of being
    // converted to one.
    if (lua_isnil(L, 2)) {
        field->onValidateInput = nullptr;
        return 0;
    }
    // Lua has no character type, so the typed character goes in as a string and the answer comes
    // back through Stack<ScriptChar>.
    auto fn = Check<std::function<ScriptChar(std::string, int, std::string)>>(L, 2);
    // The lambda captures fn by value, since it outlives this call: the field keeps it until
    // another validator or nil is assigned.
    field->onValidateInput = [fn](const std::string& text, int pos, char32_t ch) -> char32_t {
        std::string typed;
        // The string holds one character but may hold several bytes: U+00E9 arrives as the bytes
        // C3 A9, so its length in Lua is 2.
        AppendUtf8(typed, ch);
        // A refusal comes out as 0 here, the value the delegate hands back to the field.
        return fn(text, pos, typed).value;
    };
    return 0;
}
// A property is writable only if it has a Set entry beside its Get. text and caretPosition have
// both; isFocused has only a getter, as focus changes through ActivateInputField and
// DeactivateInputField; onValidateInput has only a setter.
constexpr Member INPUT_FIELD[] = {
    luahost::BoundGet<&InputField::text>("text"),
    luahost::BoundSet<&InputField::setText>("text"),
    luahost::BoundMethod<&InputField::SetTextWithoutNotify>("SetTextWithoutNotify"),
    luahost::BoundGet<&InputField::caretPosition>("caretPosition"),
    luahost::BoundSet<&InputField::setCaretPosition>("caretPosition"),
    luahost::BoundGet<&InputField::isFocused>("isFocused"),
    luahost::BoundMethod<&InputField::ActivateInputField>("ActivateInputField"),
    luahost::BoundMethod<&InputField::DeactivateInputField>("DeactivateInputField"),
    KEEL_LUA_SET(InputField, onValidateInput),
    EventsGet<&InputField::onValueChanged>("onValueChanged"),
    EventsGet<&InputField::onEndEdit>("onEndEdit"),
};

// Slider: value (writing notifies), SetValueWithoutNotify, normalizedValue, onValueChanged.
constexpr Member SLIDER[] = {
    luahost::BoundGet<&Slider::value>("value"),
    luahost::BoundSet<&Slider::setValue>("value"),
    luahost::BoundMethod<&Slider::SetValueWithoutNotify>("SetValueWithoutNotify"),
    luahost::BoundGet<&Slider::normalizedValue>("normalizedValue"),
    luahost::BoundSet<&Slider::setNormalizedValue>("normalizedValue"),
    EventsGet<&Slider::onValueChanged>("onValueChanged"),
};

// ScrollBar: value (writing notifies), SetValueWithoutNotify, onValueChanged; size and
// numberOfSteps are reflected.
constexpr Member SCROLL_BAR[] = {
    luahost::BoundGet<&ScrollBar::value>("value"),
    luahost::BoundSet<&ScrollBar::setValue>("value"),
    luahost::BoundMethod<&ScrollBar::SetValueWithoutNotify>("SetValueWithoutNotify"),
    EventsGet<&ScrollBar::onValueChanged>("onValueChanged"),
};

// ScrollView: normalizedPosition, horizontalNormalizedPosition, verticalNormalizedPosition,
// velocity (read, write), StopMovement(), onValueChanged(Vec2).
constexpr Member SCROLL_VIEW[] = {
    luahost::BoundGet<&ScrollView::normalizedPosition>("normalizedPosition"),
    luahost::BoundSet<&ScrollView::setNormalizedPosition>("normalizedPosition"),
    luahost::BoundGet<&ScrollView::horizontalNormalizedPosition>("horizontalNormalizedPosition"),
    luahost::BoundSet<&ScrollView::setHorizontalNormalizedPosition>(
        "horizontalNormalizedPosition"),
    luahost::BoundGet<&ScrollView::verticalNormalizedPosition>("verticalNormalizedPosition"),
    luahost::BoundSet<&ScrollView::setVerticalNormalizedPosition>("verticalNormalizedPosition"),
    luahost::BoundGet<&ScrollView::velocity>("velocity"),
    luahost::BoundSet<&ScrollView::setVelocity>("velocity"),
    luahost::BoundMethod<&ScrollView::StopMovement>("StopMovement"),
    EventsGet<&ScrollView::onValueChanged>("onValueChanged"),
};

}  // namespace

// Event list classes come first, then the controls, with Selectable ahead of the classes that name
// it as their base. Keep a base above its derived classes when adding a control.
void RegisterControlsLua(lua_State* L) {
    using luahost::RegisterReflectedClass;
    // EventsGet pushes a ScriptEventList<A...>, which is a separate C++ type for each argument
    // list. An event that carries a new argument type therefore needs its own registration here as
    // well as its entry in the control's table.
    EventListBinding<>::Register(L, "UI.EventList");
    EventListBinding<bool>::Register(L, "UI.EventListBool");
    EventListBinding<float>::Register(L, "UI.EventListFloat");
    EventListBinding<std::string>::Register(L, "UI.EventListString");
    EventListBinding<engine::Vec2>::Register(L, "UI.EventListVec2");

    RegisterReflectedClass<Selectable, BaseBehaviour>(L, "UI.Selectable", SELECTABLE);
    RegisterReflectedClass<Button, Selectable>(L, "UI.Button", BUTTON);
    RegisterReflectedClass<Toggle, Selectable>(L, "UI.Toggle", TOGGLE);
    // The base is BaseBehaviour, as for ScrollView below, so the SELECTABLE members are not part
    // of this class's chain.
    RegisterReflectedClass<ToggleGroup, BaseBehaviour>(L, "UI.ToggleGroup", TOGGLE_GROUP);
    RegisterReflectedClass<InputField, Selectable>(L, "UI.InputField", INPUT_FIELD);
    // The numbers are literals and are not derived from a C++ enum, so a renumbering there has to
    // be repeated here by hand. The same holds for the two enums below.
    luahost::RegisterEnum(L, "UI.InputField.ContentType",
                          {{"Standard", 0}, {"Autocorrected", 1}, {"IntegerNumber", 2},
                           {"DecimalNumber", 3}, {"Alphanumeric", 4}, {"Name", 5},
                           {"EmailAddress", 6}, {"Password", 7}, {"Pin", 8}, {"Custom", 9}});
    RegisterReflectedClass<Slider, Selectable>(L, "UI.Slider", SLIDER);
    RegisterReflectedClass<ScrollBar, Selectable>(L, "UI.ScrollBar", SCROLL_BAR);
    RegisterReflectedClass<ScrollView, BaseBehaviour>(L, "UI.ScrollView", SCROLL_VIEW);
    luahost::RegisterEnum(L, "UI.ScrollView.MovementType",
                          {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}});
    luahost::RegisterEnum(L, "UI.AxisDirection",
                          {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2},
                           {"TopToBottom", 3}});
}

}  // namespace keel::uikit
