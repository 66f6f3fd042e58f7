// UIDragEvent: each pointer notification calls its plain handler, then its script function.
#include "shell/ui/ui_drag_event.h"

#include <memory>

#include "platform/luahost/lua_error.h"

namespace keel::shell {
namespace {

// Calls a script slot with the argument; a Lua error loses this one event. A pointer event goes
// to the script as a copy, which it may keep.
template <class A>
void CallScript(const UIDragEvent::ScriptFunction& fn, const A& argument) {
    if (!luahost::IsLive(fn)) return;
    try {
        fn->Call(argument);
    } catch (const luahost::LuaError& e) {
        luahost::ReportLuaError(e);
    }
}

}  // namespace

UIDragEvent* UIDragEvent::Get(engine::GameObject* go) {
    if (!go) return nullptr;
    if (auto* existing = go->GetComponent<UIDragEvent>()) return existing;
    return go->AddComponent<UIDragEvent>();
}

void UIDragEvent::ClearAllListener() {
    OnDragbegin = nullptr;
    OnDrags = nullptr;
    OnDragend = nullptr;
    OnClick = nullptr;
    OnDragBeginWithEventData.reset();
    OnDragWithEventData.reset();
    OnDragEndWithEventData.reset();
}

void UIDragEvent::OnBeginDrag(uikit::PointerEvent& event) {
    if (OnDragbegin) OnDragbegin(gameObject(), event.delta);
    CallScript(OnDragBeginWithEventData, std::make_shared<uikit::PointerEvent>(event));
}

void UIDragEvent::OnDrag(uikit::PointerEvent& event) {
    if (OnDrags) OnDrags(gameObject(), event.delta);
    CallScript(OnDragWithEventData, std::make_shared<uikit::PointerEvent>(event));
}

void UIDragEvent::OnEndDrag(uikit::PointerEvent& event) {
    if (OnDragend) OnDragend(gameObject());
    CallScript(OnDragEndWithEventData, std::make_shared<uikit::PointerEvent>(event));
}

void UIDragEvent::OnPointerClick(uikit::PointerEvent& /*event*/) {
    if (OnClick) OnClick(gameObject());
}

void UIDragEvent::OnPointerDown(uikit::PointerEvent& event) {
    CallScript(OnClickDownEvent, event.position);
}

uint32_t UIDragEvent::handledEvents() const {
    using K = uikit::PointerEventKind;
    return uikit::EventBits({K::BeginDrag, K::Drag, K::EndDrag, K::Click, K::Down});
}

}  // namespace keel::shell
