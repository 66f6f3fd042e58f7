#pragma once
// EventSystem: the UI's frame service. Before Update it reads engine::Input, raycasts the
// graphics under the pointer and sends pointer events to their handlers; after LateUpdate it
// rebuilds layouts, draw lists and dirty meshes (Canvas::ForceUpdateCanvases).
//
//   Input::InjectPointerDown({640, 360}); engine.Tick();   // OnPointerDown on the hit's handler
//   Input::InjectPointerUp({640, 360});   engine.Tick();   // OnPointerUp, then OnPointerClick
//   EventSystem::current()->RaycastAll({640, 360});        // what lies under a point, top first
//
// Rules: the press goes to the nearest handler of Down at or above the object hit, which keeps
// the pointer until release; a click needs the release over the pressed handler and no drag; a
// drag begins once the pointer has moved pixelDragThreshold pixels from the press and goes to
// the nearest drag handler at or above the object pressed (so a scroll view above a button takes
// it); a drop goes to the nearest drop handler under the pointer when the drag ends, before
// OnEndDrag. A pointer that neither moves nor is pressed costs no raycast (what moves under a
// resting pointer is entered at its next movement). An exception from a handler is logged and
// ends that one call.
//
// One per engine (registered for every engine); main thread only. Objects in events are held
// by handle.

#include <string>
#include <vector>

#include "platform/engine/subsystem.h"
#include "platform/uikit/pointer_handler.h"

namespace keel::uikit {

class EventSystem : public engine::Subsystem {
public:
    EventSystem();
    ~EventSystem() override;

    // The running engine's event system, or nullptr.
    static EventSystem* current();

    int pixelDragThreshold = 10;

    // The raycast-target graphics under a screen point, topmost first: root canvases from the top
    // down, each one's draw list from its end. Hidden objects, disabled graphics, canvas groups
    // that block no raycasts and points outside clip areas or masks are left out.
    std::vector<RaycastHit> RaycastAll(Vec2 screen);

    // Moves the selection (nullptr clears it): OnDeselected on the old, OnSelected on the new.
    void Select(engine::GameObject* go);
    engine::GameObject* selectedObject() const { return m_selected.Get(); }

    // The pointer's state as of the last dispatch.
    const PointerEvent& pointer() const { return m_pointer; }

    // Calls kind's callback on every handler of it on go; false when go has none.
    static bool Execute(engine::GameObject* go, PointerEventKind kind, PointerEvent& e);
    // The nearest object at or above from with a handler of kind, or nullptr.
    static engine::GameObject* FindHandlerUp(engine::GameObject* from, PointerEventKind kind);
    // Execute on FindHandlerUp(from, kind); returns the object that took it, or nullptr.
    static engine::GameObject* ExecuteUp(engine::GameObject* from, PointerEventKind kind,
                                         PointerEvent& e);

    void Start() override;
    void Stop() override;
    void BeforeUpdate() override;
    void AfterLateUpdate() override;

private:
    std::vector<RaycastHit> Collect(Vec2 screen) const;  // RaycastAll on the lists as they are
    void Dispatch();
    void MoveHover(const RaycastHit& hit);
    void Press(const RaycastHit& hit);
    void ProcessDrag();
    void Release(const RaycastHit& hit);
    void UpdateSelected();

    PointerEvent m_pointer;
    std::vector<engine::Handle<engine::GameObject>> m_hovered;  // the hit and its ancestors
    Vec2 m_lastPosition;
    bool m_havePosition = false;
    engine::Handle<engine::GameObject> m_selected;
    engine::Handle<engine::GameObject> m_lastClicked;
};

}  // namespace keel::uikit
