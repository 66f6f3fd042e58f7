#pragma once
// PointerHandler: a mixin for UI components that take pointer events. A component derives from
// it (beside BaseBehaviour), overrides the callbacks it wants and names them in handledEvents().
//
//   struct Knob : BaseBehaviour, PointerHandler {
//       uint32_t handledEvents() const override { return EventBits({PointerEventKind::Drag}); }
//       void OnDrag(PointerEvent& e) override { ... }
//   };
//
// The event system calls handlers of enabled components on active objects only, on the main
// thread. Select in handledEvents() makes the component selectable: a press on it selects it,
// then OnSelectedUpdate runs every frame until another press moves the selection.

#include <cstdint>
#include <initializer_list>

#include "platform/uikit/pointer_event.h"

namespace keel::uikit {

enum class PointerEventKind : uint32_t {
    Down,
    Up,
    Click,
    Enter,
    Exit,
    InitializeDrag,
    BeginDrag,
    Drag,
    EndDrag,
    Drop,
    Scroll,
    Select,
};

constexpr uint32_t EventBit(PointerEventKind k) { return 1u << static_cast<uint32_t>(k); }
constexpr uint32_t EventBits(std::initializer_list<PointerEventKind> kinds) {
    uint32_t bits = 0;
    for (PointerEventKind k : kinds) bits |= EventBit(k);
    return bits;
}

class PointerHandler {
public:
    virtual ~PointerHandler() = default;

    // The kinds this handler takes; the event system offers only those.
    virtual uint32_t handledEvents() const { return 0; }
    bool Handles(PointerEventKind k) const { return (handledEvents() & EventBit(k)) != 0; }

    virtual void OnPointerDown(PointerEvent&) {}
    virtual void OnPointerUp(PointerEvent&) {}
    virtual void OnPointerClick(PointerEvent&) {}
    virtual void OnPointerEnter(PointerEvent&) {}
    virtual void OnPointerExit(PointerEvent&) {}
    virtual void OnInitializeDrag(PointerEvent&) {}
    virtual void OnBeginDrag(PointerEvent&) {}
    virtual void OnDrag(PointerEvent&) {}
    virtual void OnEndDrag(PointerEvent&) {}
    virtual void OnDrop(PointerEvent&) {}
    virtual void OnScroll(PointerEvent&) {}

    virtual void OnSelected() {}
    virtual void OnDeselected() {}
    virtual void OnSelectedUpdate() {}
};

}  // namespace keel::uikit
