// UILuaBehaviour: window life reported to "uiFuncCall", control events bound to Lua functions.
#include "shell/script/ui_lua_behaviour.h"

#include "shell/script/lua_client.h"

namespace keel::shell {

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
