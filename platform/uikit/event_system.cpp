// EventSystem: pointer dispatch before Update and the UI rebuild after LateUpdate.
#include "platform/uikit/event_system.h"

#include <algorithm>

#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/canvas_pass.h"

namespace keel::uikit {
namespace {

using engine::GameObject;

// What current() returns. Start sets it; Stop and the destructor clear it only while it still
// points to their own object, so a system that ends after another has started does not unhook the
// newer one.
EventSystem* g_current = nullptr;

// Measured in unscaled time from one click's release to the next press, and compared with a strict
// less-than.
constexpr double DOUBLE_CLICK_SECONDS = 0.3;

// The array is indexed by the enum's value, so its order has to follow PointerEventKind. A new
// kind needs a name here and a case in Call. The text is used for the log line that Guard writes.
const char* KindName(PointerEventKind k) {
    static const char* const NAMES[] = {"OnPointerDown",    "OnPointerUp",   "OnPointerClick",
                                        "OnPointerEnter",   "OnPointerExit", "OnInitializeDrag",
                                        "OnBeginDrag",      "OnDrag",        "OnEndDrag",
                                        "OnDrop",           "OnScroll",      "OnSelected"};
    return NAMES[static_cast<size_t>(k)];
}

void Call(PointerHandler& h, PointerEventKind k, PointerEvent& e) {
    switch (k) {
        case PointerEventKind::Down: h.OnPointerDown(e); break;
        case PointerEventKind::Up: h.OnPointerUp(e); break;
        case PointerEventKind::Click: h.OnPointerClick(e); break;
        case PointerEventKind::Enter: h.OnPointerEnter(e); break;
        case PointerEventKind::Exit: h.OnPointerExit(e); break;
        case PointerEventKind::InitializeDrag: h.OnInitializeDrag(e); break;
        case PointerEventKind::BeginDrag: h.OnBeginDrag(e); break;
        case PointerEventKind::Drag: h.OnDrag(e); break;
        case PointerEventKind::EndDrag: h.OnEndDrag(e); break;
        case PointerEventKind::Drop: h.OnDrop(e); break;
        case PointerEventKind::Scroll: h.OnScroll(e); break;
        // OnSelected takes no event, so e is unused for this kind. Select() does not come this
        // way: it uses ForSelectHandlers, which also serves OnDeselected and OnSelectedUpdate.
        case PointerEventKind::Select: h.OnSelected(); break;
    }
}

// The enabled handlers of kind on an active object, as handles (a handler may destroy others).
std::vector<engine::Handle<engine::Component>> HandlersOn(const GameObject* go,
                                                         PointerEventKind kind) {
    std::vector<engine::Handle<engine::Component>> out;
    // A null object simply has no handlers, so callers may pass the Get() of an expired handle
    // straight in.
    if (!go || !go->activeInHierarchy()) return out;
    for (const auto& c : go->components()) {
        auto* h = dynamic_cast<PointerHandler*>(c.get());
        auto* b = dynamic_cast<engine::Behaviour*>(c.get());
        // A component that is not a Behaviour has no enabled flag and counts as enabled.
        if (h && h->Handles(kind) && (!b || b->enabled())) out.push_back(c.get());
    }
    return out;
}

// Runs one handler callback; an exception is logged and ends only that call.
template <class F>
void Guard(const engine::Component& c, const char* what, F&& f) {
    try {
        f();
    } catch (...) {
        engine::Log::CaughtException(std::string(what) + " of " + c.name());
    }
}

// Calls one of the selection hooks on every selectable handler of go.
template <class F>
void ForSelectHandlers(GameObject* go, const char* what, F&& f) {
    // The Select kind is the filter for all three selection hooks, so a handler that does not
    // report it gets no OnDeselected or OnSelectedUpdate either. Each handle is resolved again
    // just before its call, because an earlier hook may have destroyed the component.
    for (const auto& handle : HandlersOn(go, PointerEventKind::Select))
        if (engine::Component* c = handle.Get())
            Guard(*c, what, [&] { f(*dynamic_cast<PointerHandler*>(c)); });
}

const Camera* CameraOf(const RaycastHit& hit) {
    const Graphic* g = hit.graphic.Get();
    const Canvas* c = g ? g->canvas() : nullptr;
    return c ? c->eventCamera() : nullptr;
}

}  // namespace

// The two flags ask for the two hooks overridden below. Dispatching before Update lets scripts see
// the frame's pointer events in their Update, and rebuilding after LateUpdate picks up what they
// changed in the same frame.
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
    // Press, hover and selection are dropped without sending Up, Exit or OnDeselected, so nothing
    // carries over into a later Start.
    m_pointer = PointerEvent{};
    m_hovered.clear();
    m_selected.Reset();
    m_lastClicked.Reset();
    // While this is false the next Dispatch takes a zero delta, so the old m_lastPosition is not
    // used.
    m_havePosition = false;
}

void EventSystem::BeforeUpdate() { Dispatch(); }

void EventSystem::AfterLateUpdate() { Canvas::ForceUpdateCanvases(); }

std::vector<RaycastHit> EventSystem::RaycastAll(Vec2 screen) {
    // Collect reads the draw lists as they stand, so they are brought up to date first. Dispatch
    // does the same before its own call to Collect.
    Canvas::UpdateDrawLists();
    return Collect(screen);
}

std::vector<RaycastHit> EventSystem::Collect(Vec2 screen) const {
    std::vector<RaycastHit> hits;
    std::vector<Canvas*> roots = Canvas::RootCanvases();
    // Walking the roots backwards and appending puts the topmost hit first; Dispatch relies on
    // this when it takes hits.front().
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) CanvasPass::Raycast(**it, screen, hits);
    return hits;
}

void EventSystem::Select(GameObject* go) {
    GameObject* old = m_selected.Get();
    if (old == go) return;
    // Stored before any hook runs, so a hook that asks for selectedObject() already sees the new
    // object.
    m_selected = go;
    if (old) ForSelectHandlers(old, "OnDeselected", [](PointerHandler& h) { h.OnDeselected(); });
    // An OnDeselected hook may itself call Select. That nested call has then notified its own
    // choice, and go is no longer selected and must not be told that it is.
    if (go && m_selected.Get() == go)
        ForSelectHandlers(go, "OnSelected", [](PointerHandler& h) { h.OnSelected(); });
}

bool EventSystem::Execute(GameObject* go, PointerEventKind kind, PointerEvent& e) {
    auto handlers = HandlersOn(go, kind);
    for (const auto& handle : handlers)
        if (engine::Component* c = handle.Get())
            Guard(*c, KindName(kind), [&] { Call(*dynamic_cast<PointerHandler*>(c), kind, e); });
    // True means that handlers were found at the start, even if one was destroyed by an earlier
    // handler and skipped.
    return !handlers.empty();
}

GameObject* EventSystem::FindHandlerUp(GameObject* from, PointerEventKind kind) {
    // The search starts at from itself. An object whose handlers of this kind are all disabled is
    // passed over in favour of its ancestors.
    for (GameObject* go = from; go; go = go->parentObject())
        if (!HandlersOn(go, kind).empty()) return go;
    return nullptr;
}

GameObject* EventSystem::ExecuteUp(GameObject* from, PointerEventKind kind, PointerEvent& e) {
    GameObject* target = FindHandlerUp(from, kind);
    if (target) Execute(target, kind, e);
    return target;
}

void EventSystem::Dispatch() {
    PointerEvent& e = m_pointer;
    engine::Vec3 mp = engine::Input::mousePosition();
    Vec2 pos{mp.x, mp.y};
    e.delta = m_havePosition ? pos - m_lastPosition : Vec2{};
    e.position = pos;
    e.scrollDelta = engine::Input::mouseScrollDelta();
    // Read before m_havePosition is set. The first dispatch does not count as idle, so a pointer
    // already resting on a graphic still gets its raycast and its Enter events.
    const bool first = !m_havePosition;
    m_lastPosition = pos;
    m_havePosition = true;
    // A pointer that rests, unpressed, has nothing to say: no raycast for it.
    const bool idle = !first && !e.IsPointerMoving() && !engine::Input::GetMouseButton(0) &&
                      !engine::Input::GetMouseButtonDown(0) && !engine::Input::GetMouseButtonUp(0) &&
                      e.scrollDelta.x == 0 && e.scrollDelta.y == 0;
    if (idle) {
        // The selected object gets its OnSelectedUpdate in idle frames too.
        UpdateSelected();
        return;
    }

    Canvas::UpdateDrawLists();
    std::vector<RaycastHit> hits = Collect(pos);
    e.currentHit = hits.empty() ? RaycastHit{} : hits.front();
    // A copy, because handlers receive e by reference and could change currentHit; all the steps
    // below must work on the same hit.
    const RaycastHit hit = e.currentHit;

    // The order matters. Enter comes before Down, Press sets the drag target that ProcessDrag
    // reads, and the last movement reaches OnDrag before Release ends the drag. A press and
    // release within one frame still make a click.
    MoveHover(hit);
    if (engine::Input::GetMouseButtonDown(0)) Press(hit);
    ProcessDrag();
    if (engine::Input::GetMouseButtonUp(0)) Release(hit);
    if ((e.scrollDelta.x != 0 || e.scrollDelta.y != 0) && hit.gameObject)
        ExecuteUp(hit.gameObject.Get(), PointerEventKind::Scroll, e);
    UpdateSelected();
}

void EventSystem::MoveHover(const RaycastHit& hit) {
    PointerEvent& e = m_pointer;
    GameObject* now = hit.gameObject.Get();
    // Null takes no shortcut: an entered object that was destroyed also reads as null, and its
    // surviving ancestors in m_hovered may still be owed an Exit.
    if (now == e.pointerEnter.Get() && now) return;
    std::vector<engine::Handle<GameObject>> chain;
    for (GameObject* go = now; go; go = go->parentObject()) chain.push_back(go);
    if (chain == m_hovered) return;
    auto in = [](const std::vector<engine::Handle<GameObject>>& list, const engine::Handle<GameObject>& h) {
        return std::find(list.begin(), list.end(), h) != list.end();
    };
    std::vector<engine::Handle<GameObject>> old = std::move(m_hovered);
    // State is updated before the callbacks, and the loops below run over local lists, so a
    // handler cannot disturb them.
    m_hovered = chain;
    e.pointerEnter = now;
    e.enterEventCamera = CameraOf(hit);
    // Only the difference between the chains is notified, exits first. Going from Icon, Button,
    // Panel to Label, Button, Panel sends Exit to Icon and Enter to Label; Button and Panel hear
    // nothing.
    for (const auto& h : old)
        if (!in(chain, h)) Execute(h.Get(), PointerEventKind::Exit, e);
    for (const auto& h : chain)
        if (!in(old, h)) Execute(h.Get(), PointerEventKind::Enter, e);
}

void EventSystem::Press(const RaycastHit& hit) {
    PointerEvent& e = m_pointer;
    GameObject* go = hit.gameObject.Get();
    e.used = false;
    e.dragging = false;
    e.eligibleForClick = true;
    e.pressPosition = e.position;
    e.pressHit = hit;
    e.pressEventCamera = CameraOf(hit);
    e.rawPointerPress = go;
    // A press selects the selectable at or above the hit; a press elsewhere clears the selection.
    Select(go ? FindHandlerUp(go, PointerEventKind::Select) : nullptr);
    GameObject* pressed = go ? ExecuteUp(go, PointerEventKind::Down, e) : nullptr;
    // An object that handles Click but not Down still becomes pointerPress, without which Release
    // would not click it.
    if (!pressed && go) pressed = FindHandlerUp(go, PointerEventKind::Click);
    const double now = engine::Time::unscaledTime();
    // With the last click at 10.00 s, a press on the same object at 10.25 s raises the count to 2,
    // and one at 10.35 s starts again at 1.
    if (pressed && m_lastClicked.Get() == pressed && now - e.clickTime < DOUBLE_CLICK_SECONDS)
        ++e.clickCount;
    else
        e.clickCount = 1;
    e.pointerPress = pressed;
    GameObject* drag = go ? FindHandlerUp(go, PointerEventKind::Drag) : nullptr;
    e.pointerDrag = drag;
    // Sent at the press itself, before any movement; OnBeginDrag waits for the threshold in
    // ProcessDrag.
    if (drag) Execute(drag, PointerEventKind::InitializeDrag, e);
}

void EventSystem::ProcessDrag() {
    PointerEvent& e = m_pointer;
    GameObject* drag = e.pointerDrag.Get();
    if (!drag) return;
    if (!e.dragging) {
        Vec2 moved = e.position - e.pressPosition;
        const float limit = static_cast<float>(pixelDragThreshold);
        // Squares are compared to avoid a root. With a threshold of 10, a move of (6, 7) gives 85
        // and waits, while (6, 8) gives 100 and starts the drag.
        if (moved.x * moved.x + moved.y * moved.y < limit * limit) return;
        // The drag takes the pointer: no click, and a press on another object is let go.
        e.dragging = true;
        e.eligibleForClick = false;
        Execute(drag, PointerEventKind::BeginDrag, e);
        // The pressed object gets its Up now, and pointerPress is reset so that Release does not
        // send a second one. If it is also the drag object it keeps the press and gets Up on
        // release, without a click.
        if (GameObject* pressed = e.pointerPress.Get(); pressed && pressed != drag) {
            Execute(pressed, PointerEventKind::Up, e);
            e.pointerPress.Reset();
        }
    }
    // The handle is read again because OnBeginDrag may have destroyed the object; Execute does
    // nothing for null.
    if (e.IsPointerMoving()) Execute(e.pointerDrag.Get(), PointerEventKind::Drag, e);
}

void EventSystem::Release(const RaycastHit& hit) {
    PointerEvent& e = m_pointer;
    GameObject* go = hit.gameObject.Get();
    if (GameObject* pressed = e.pointerPress.Get()) {
        Execute(pressed, PointerEventKind::Up, e);
        GameObject* clickHandler = go ? FindHandlerUp(go, PointerEventKind::Click) : nullptr;
        // Handlers are compared, not the graphics hit, so pressing a button's label and releasing
        // over its icon still clicks. pointerPress is read again because the Up handler may have
        // destroyed the object.
        if (e.eligibleForClick && clickHandler == pressed && e.pointerPress.Get() == pressed) {
            e.clickTime = static_cast<float>(engine::Time::unscaledTime());
            m_lastClicked = pressed;
            Execute(pressed, PointerEventKind::Click, e);
        }
    }
    if (e.dragging) {
        // Drop and EndDrag both run before the fields below are cleared, so their handlers can
        // still read pointerDrag from the event.
        if (go) ExecuteUp(go, PointerEventKind::Drop, e);
        if (GameObject* drag = e.pointerDrag.Get()) Execute(drag, PointerEventKind::EndDrag, e);
    }
    // clickTime, clickCount and m_lastClicked are left alone, since the next Press needs them to
    // recognise a double click.
    e.dragging = false;
    e.eligibleForClick = false;
    e.pointerPress.Reset();
    e.rawPointerPress.Reset();
    e.pointerDrag.Reset();
}

void EventSystem::UpdateSelected() {
    if (GameObject* sel = m_selected.Get())
        ForSelectHandlers(sel, "OnSelectedUpdate", [](PointerHandler& h) { h.OnSelectedUpdate(); });
}

}  // namespace keel::uikit
