#pragma once
// UIDragEvent: forwards one UI object's pointer and drag notifications to handlers that scripts
// install in its eight slots.
//
//   UIDragEvent* events = UIDragEvent::Get(item);      // adds the component when missing
//   events->OnDrags = [](engine::GameObject* go, engine::Vec2 delta) { ... };
//   events->OnClickDownEvent = luaFunction;             // gets the screen position
//
// Main thread only (the event system calls it). The script function references are shared
// with the script host; this component never disposes of them.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/luahost/lua_ref.h"
#include "platform/uikit/base_behaviour.h"
#include "platform/uikit/pointer_event.h"
#include "platform/uikit/pointer_handler.h"

namespace keel::shell {

class UIDragEvent : public uikit::BaseBehaviour, public uikit::PointerHandler {
public:
    using ObjectVectorHandler = std::function<void(engine::GameObject*, engine::Vec2)>;
    using ObjectHandler = std::function<void(engine::GameObject*)>;
    using ScriptFunction = std::shared_ptr<luahost::LuaFunction>;

    ObjectVectorHandler OnDragbegin;  // (object, pointer delta)
    ObjectVectorHandler OnDrags;      // (object, pointer delta)
    ObjectHandler OnDragend;
    ObjectHandler OnClick;
    ScriptFunction OnDragBeginWithEventData;  // (pointer event)
    ScriptFunction OnDragWithEventData;       // (pointer event)
    ScriptFunction OnDragEndWithEventData;    // (pointer event)
    ScriptFunction OnClickDownEvent;          // (screen position)

    // The object's UIDragEvent, added first when it has none; nullptr for no object.
    static UIDragEvent* Get(engine::GameObject* go);

    // Empties every slot except OnClickDownEvent.
    void ClearAllListener();

    void OnBeginDrag(uikit::PointerEvent& event) override;
    void OnDrag(uikit::PointerEvent& event) override;
    void OnEndDrag(uikit::PointerEvent& event) override;
    void OnPointerClick(uikit::PointerEvent& event) override;
    void OnPointerDown(uikit::PointerEvent& event) override;
    uint32_t handledEvents() const override;
};

}  // namespace keel::shell
