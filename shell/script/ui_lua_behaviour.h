#pragma once
// UILuaBehaviour: connects one window (a UI scene-object tree) to the scripts. It reports the
// window's life to the global Lua function "uiFuncCall" ("Start", "OnShow", "OnClose",
// "OnDestroy") and binds the window's controls to Lua functions.
//
//   auto* ui = window->AddComponent<UILuaBehaviour>();      // "Start" comes on the next frame
//   ui->AddButtonClick(okButton, fn);   // click sound, then fn(okButton); replaces a binding
//
// Main thread only. Functions kept in `buttons` and `toggles` are owned here and released
// exactly once (replaced, removed, cleared or on destroy); the other bindings' functions are held
// by the control's listener only, the number animation's until its tween completes.

#include <map>
#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/luahost/lua_ref.h"

namespace keel::shell {

class UILuaBehaviour : public engine::ScriptComponent {
public:
    using LuaFunctionRef = std::shared_ptr<luahost::LuaFunction>;
    // Control scene objects by instance id (ids are never reused) with their bound functions.
    using FunctionMap = std::map<int32_t, LuaFunctionRef>;

    FunctionMap buttons;
    FunctionMap toggles;
    bool isInit = false;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Each throws std::runtime_error (a script error) when go lacks the control component.
    void AddButtonClick(engine::GameObject* go, LuaFunctionRef func);
    void AddRepeatButtonEvent(engine::GameObject* go, LuaFunctionRef func);
    void AddToggleValueChanged(engine::GameObject* go, LuaFunctionRef func);
    void AddInputValueChanged(engine::GameObject* go, LuaFunctionRef func);
    void AddInputEndEdit(engine::GameObject* go, LuaFunctionRef func);
    void AddSliderValueChange(engine::GameObject* go, LuaFunctionRef func);
    void AddEndDrag(engine::GameObject* go, LuaFunctionRef func);
    void AddNumberAnimation(LuaFunctionRef func, int oldValue, int newValue, float duration);
    void RemoveClick(engine::GameObject* go);
    void RemoveToggleValueChanged(engine::GameObject* go);
    void ClearClick();
    void ClearToggle();
    void SimulateButtonClick(engine::GameObject* go);

private:
    // "uiFuncCall"(event, argument) when the scene object and a script host exist.
    template <class A>
    void Report(const char* event, const A& argument);
    static void Release(FunctionMap& map, engine::GameObject* go);
    static void ReleaseAll(FunctionMap& map);
};

}  // namespace keel::shell
