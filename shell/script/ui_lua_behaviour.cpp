// UILuaBehaviour: window life reported to "uiFuncCall", control events bound to Lua functions.
#include "shell/script/ui_lua_behaviour.h"

#include <stdexcept>

#include "platform/engine/log.h"
#include "platform/tween/tweens.h"
#include "platform/uikit/button.h"
#include "platform/uikit/input_field.h"
#include "platform/uikit/slider.h"
#include "platform/uikit/toggle.h"
#include "shell/media/audio_manager.h"
#include "shell/script/lua_client.h"
#include "shell/ui/repeat_press_event_trigger.h"
#include "shell/ui/ugui_for_drag.h"

namespace keel::shell {
namespace {

using engine::GameObject;
using FunctionRef = UILuaBehaviour::LuaFunctionRef;

// The control T on go; throws (a script error) when it has none.
template <class T>
T* Control(GameObject* go, const char* what, const char* operation) {
    T* control = go->GetComponent<T>();
    if (!control) throw std::runtime_error(std::string(operation) + ": " + go->name() + " has no " + what);
    return control;
}

// func(args...) when func is live. A Lua error leaves the control event that ran it.
template <class... A>
void CallIfLive(const FunctionRef& func, const A&... args) {
    if (luahost::IsLive(func)) func->Call(args...);
}

// A listener that plays the click sound, then calls func(go).
std::function<void()> ClickListener(GameObject* go, FunctionRef func) {
    return [control = engine::Handle<GameObject>(go), func = std::move(func)] {
        AudioManager::instance()->PlayAudio("sound_click");
        CallIfLive(func, control.Get());
    };
}

}  // namespace

template <class A>
void UILuaBehaviour::Report(const char* event, const A& argument) {
    if (!gameObject() || !LuaClient::GetMainState()) return;
    const luahost::LuaValue args[] = {event, argument};
    LuaClient::CallLuaFunc("uiFuncCall", args);
}

void UILuaBehaviour::Start() {
    const luahost::LuaValue args[] = {"Start", gameObject()};
    LuaClient::CallLuaFunc("uiFuncCall", args);
    isInit = true;
    if (enabled()) Report("OnShow", gameObject()->name());
}

void UILuaBehaviour::OnEnable() {
    if (isInit) Report("OnShow", gameObject()->name());
}

void UILuaBehaviour::OnDisable() {
    Report("OnClose", gameObject()->name());
}

void UILuaBehaviour::OnDestroy() {
    ClearClick();
    ClearToggle();
    Report("OnDestroy", gameObject()->name());
}

void UILuaBehaviour::AddButtonClick(GameObject* go, FunctionRef func) {
    if (!go || !luahost::IsLive(func)) return;
    auto held = buttons.find(go->GetInstanceID());
    if (held != buttons.end() && luahost::IsLive(held->second)) held->second->Dispose();
    buttons[go->GetInstanceID()] = func;
    auto* button = Control<uikit::Button>(go, "Button", "AddButtonClick");
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener(ClickListener(go, std::move(func)));
}

void UILuaBehaviour::AddRepeatButtonEvent(GameObject* go, FunctionRef func) {
    if (!go || !luahost::IsLive(func)) return;
    auto* trigger = Control<util::RepeatPressEventTrigger>(go, "RepeatPressEventTrigger",
                                                           "AddRepeatButtonEvent");
    trigger->onLongPress.RemoveAllListeners();
    trigger->onLongPress.AddListener(ClickListener(go, std::move(func)));
}

void UILuaBehaviour::AddToggleValueChanged(GameObject* go, FunctionRef func) {
    if (!go || !luahost::IsLive(func) || toggles.contains(go->GetInstanceID())) return;
    toggles[go->GetInstanceID()] = func;
    Control<uikit::Toggle>(go, "Toggle", "AddToggleValueChanged")
        ->onValueChanged.AddListener([control = engine::Handle<GameObject>(go), func](bool) {
            CallIfLive(func, control.Get());
        });
}

void UILuaBehaviour::AddInputValueChanged(GameObject* go, FunctionRef func) {
    if (!go || !luahost::IsLive(func)) return;
    Control<uikit::InputField>(go, "InputField", "AddInputValueChanged")
        ->onValueChanged.AddListener(
            [control = engine::Handle<GameObject>(go), func](const std::string&) {
                CallIfLive(func, control.Get());
            });
}

void UILuaBehaviour::AddInputEndEdit(GameObject* go, FunctionRef func) {
    if (!go || !luahost::IsLive(func)) return;
    Control<uikit::InputField>(go, "InputField", "AddInputEndEdit")
        ->onEndEdit.AddListener([control = engine::Handle<GameObject>(go), func](const std::string&) {
            CallIfLive(func, control.Get());
        });
}

void UILuaBehaviour::AddSliderValueChange(GameObject* go, FunctionRef func) {
    if (!go || !luahost::IsLive(func)) return;
    auto* slider = Control<uikit::Slider>(go, "Slider", "AddSliderValueChange");
    slider->onValueChanged.RemoveAllListeners();
    slider->onValueChanged.AddListener([func](float value) { CallIfLive(func, value); });
}

void UILuaBehaviour::AddEndDrag(GameObject* go, FunctionRef func) {
    auto* drag = go ? go->GetComponent<UGUIForDrag>() : nullptr;
    if (!drag) {
        engine::Log::Info("the game object can;t drag ");
        return;
    }
    drag->setEndDragDelegate([func](engine::Vec2 v) { CallIfLive(func, v); });
}

void UILuaBehaviour::AddNumberAnimation(FunctionRef func, int oldValue, int newValue,
                                        float duration) {
    auto current = std::make_shared<float>(static_cast<float>(oldValue));
    tween::TweenerRef t = tween::Tweens::To<float>(
        [current] { return *current; },
        [current, func](float v) {
            *current = v;
            // A script error loses this one update; the animation goes on.
            try {
                CallIfLive(func, v);
            } catch (const luahost::LuaError& e) {
                luahost::ReportLuaError(e);
            }
        },
        static_cast<float>(newValue), duration);
    t->OnComplete([func] {
        if (luahost::IsLive(func)) func->Dispose();
    });
}

void UILuaBehaviour::SimulateButtonClick(GameObject* go) {
    if (!go) return;
    if (auto* button = go->GetComponent<uikit::Button>()) button->onClick.Invoke();
}

void UILuaBehaviour::RemoveClick(engine::GameObject* go) {
    if (go) Release(buttons, go);
}

void UILuaBehaviour::RemoveToggleValueChanged(engine::GameObject* go) {
    if (go) Release(toggles, go);
}

void UILuaBehaviour::ClearClick() { ReleaseAll(buttons); }

void UILuaBehaviour::ClearToggle() { ReleaseAll(toggles); }

void UILuaBehaviour::Release(FunctionMap& map, engine::GameObject* go) {
    auto it = map.find(go->GetInstanceID());
    if (it == map.end()) return;
    if (luahost::IsLive(it->second)) it->second->Dispose();
    map.erase(it);
}

void UILuaBehaviour::ReleaseAll(FunctionMap& map) {
    for (auto& [id, func] : map)
        if (luahost::IsLive(func)) func->Dispose();
    map.clear();
}

}  // namespace keel::shell
