#pragma once
// UGUIForDrag: makes a UI item draggable as a translucent copy under "Canvas", and lets a drop
// target take over the dragged item's sprite.
//
//   auto* drag = item->AddComponent<UGUIForDrag>();
//   drag->matching = "gem";
//   drag->setEndDragDelegate([](engine::Vec2 canvasPoint) { ... });
//
// The event system calls the drag handlers on the main thread. The copy belongs to the scene
// (a child of "Canvas"); prefabTran only refers to it while a drag is in progress.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/math.h"
#include "platform/engine/transform.h"
#include "platform/uikit/base_behaviour.h"
#include "platform/uikit/pointer_event.h"
#include "platform/uikit/pointer_handler.h"

namespace keel::shell {

// A handler taking one 2-D vector (the end-of-drag point in the canvas's rectangle).
using Vector2Delegate = std::function<void(engine::Vec2)>;

class UGUIForDrag : public uikit::BaseBehaviour, public uikit::PointerHandler {
public:
    engine::Handle<engine::Transform> prefabTran;  // the drag copy, empty between drags
    bool drag = true;       // false: no copy, no move, and no sprite handed to a drop target
    std::string matching;   // items with equal tags match
    Vector2Delegate endDragDelegate;  // called once at the end of each drag

    const Vector2Delegate& EndDragDelegate() const { return endDragDelegate; }
    void setEndDragDelegate(Vector2Delegate handler) { endDragDelegate = std::move(handler); }

    // Whether other carries the same matching tag (ordinal; two empty tags match).
    bool IsSameMessage(const UGUIForDrag& other) const { return other.matching == matching; }

    void OnBeginDrag(uikit::PointerEvent& event) override;
    void OnDrag(uikit::PointerEvent& event) override;
    void OnEndDrag(uikit::PointerEvent& event) override;
    void OnDrop(uikit::PointerEvent& event) override;
    uint32_t handledEvents() const override;

    static void Reflect(engine::FieldTable<UGUIForDrag>& t);
};

}  // namespace keel::shell
