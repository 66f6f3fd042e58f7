// UILuaBehaviour from Lua. A control argument that is nil or destroyed counts as absent, and a
// function argument that is nil as not live: the binding then does nothing.
#include "shell/script/ui_lua_behaviour_lua.h"

#include "platform/engine/component_registry.h"
#include "platform/luahost/luahost.h"
#include "shell/script/ui_lua_behaviour.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;
using engine::GameObject;
using FunctionRef = UILuaBehaviour::LuaFunctionRef;

// ui:Op(go, func)
template <void (UILuaBehaviour::*Op)(GameObject*, FunctionRef)>
int ControlBinding(lua_State* L) {
    UILuaBehaviour* self = CheckObject<UILuaBehaviour>(L, 1);
    GameObject* go = ToObject<GameObject>(L, 2);
    (self->*Op)(go, Opt<FunctionRef>(L, 3, nullptr));
    return 0;
}
// ui:Op(go)
template <void (UILuaBehaviour::*Op)(GameObject*)>
int ControlOperation(lua_State* L) {
    (CheckObject<UILuaBehaviour>(L, 1)->*Op)(ToObject<GameObject>(L, 2));
    return 0;
}
// ui:AddNumberAnimation(func, oldValue, newValue, duration): whole numbers (fractions dropped)
int UILuaBehaviour_AddNumberAnimation(lua_State* L) {
    CheckObject<UILuaBehaviour>(L, 1)->AddNumberAnimation(
        Opt<FunctionRef>(L, 2, nullptr), static_cast<int>(Check<double>(L, 3)),
        static_cast<int>(Check<double>(L, 4)), Check<float>(L, 5));
    return 0;
}

#define KEEL_CONTROL_(Name, Wrapper) \
    KEEL_LUA_MEMBER_(Method, #Name, Wrapper<&UILuaBehaviour::Name>)

constexpr Member METHODS[] = {
    KEEL_CONTROL_(AddButtonClick, ControlBinding),
    KEEL_CONTROL_(AddRepeatButtonEvent, ControlBinding),
    KEEL_CONTROL_(AddToggleValueChanged, ControlBinding),
    KEEL_CONTROL_(AddInputValueChanged, ControlBinding),
    KEEL_CONTROL_(AddInputEndEdit, ControlBinding),
    KEEL_CONTROL_(AddSliderValueChange, ControlBinding),
    KEEL_CONTROL_(AddEndDrag, ControlBinding),
    KEEL_LUA_METHOD(UILuaBehaviour, AddNumberAnimation),
    KEEL_CONTROL_(RemoveClick, ControlOperation),
    KEEL_CONTROL_(RemoveToggleValueChanged, ControlOperation),
    KEEL_CONTROL_(SimulateButtonClick, ControlOperation),
    BoundMethod<&UILuaBehaviour::ClearClick>("ClearClick"),
    BoundMethod<&UILuaBehaviour::ClearToggle>("ClearToggle"),
    BoundGet<&UILuaBehaviour::isInit>("isInit"),
};

#undef KEEL_CONTROL_

}  // namespace

void RegisterUILuaBehaviour(lua_State* L) {
    // Scripts find and add it by name (go:GetComponent("UILuaBehaviour")).
    engine::ComponentRegistry::Instance().Register<UILuaBehaviour>("UILuaBehaviour");
    RegisterClass<UILuaBehaviour, engine::ScriptComponent>(L, "UILuaBehaviour", METHODS);
}

}  // namespace keel::shell
