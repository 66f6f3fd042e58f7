// EventSystem: pointer dispatch before Update and the UI rebuild after LateUpdate.
#include "platform/uikit/event_system.h"

#include "platform/engine/engine.h"
#include "platform/uikit/canvas.h"

namespace keel::uikit {
namespace {
EventSystem* g_current = nullptr;
}  // namespace

EventSystem::EventSystem()
    : Subsystem("UI events", engine::SubsystemOrder::UI,
                engine::Subsystem::BEFORE_UPDATE | engine::Subsystem::AFTER_LATE_UPDATE) {}

EventSystem::~EventSystem() {
    if (g_current == this) g_current = nullptr;
}

EventSystem* EventSystem::current() { return g_current; }

void EventSystem::Start() { g_current = this; }

void EventSystem::Stop() {
    if (g_current == this) g_current = nullptr;
    m_pointer = PointerEvent{};
    m_selected.Reset();
}

void EventSystem::BeforeUpdate() { Dispatch(); }

void EventSystem::AfterLateUpdate() { Canvas::ForceUpdateCanvases(); }

std::vector<RaycastHit> EventSystem::RaycastAll(Vec2) { return {}; }

void EventSystem::Select(engine::GameObject* go) { m_selected = go; }

bool EventSystem::Execute(engine::GameObject*, PointerEventKind, PointerEvent&) { return false; }

engine::GameObject* EventSystem::FindHandlerUp(engine::GameObject*, PointerEventKind) {
    return nullptr;
}

engine::GameObject* EventSystem::ExecuteUp(engine::GameObject*, PointerEventKind, PointerEvent&) {
    return nullptr;
}

void EventSystem::Dispatch() {}
void EventSystem::Press(const RaycastHit&) {}
void EventSystem::Release(const RaycastHit&) {}
void EventSystem::MoveHover(engine::GameObject*) {}
void EventSystem::ProcessDrag() {}
void EventSystem::UpdateSelected() {}

}  // namespace keel::uikit
