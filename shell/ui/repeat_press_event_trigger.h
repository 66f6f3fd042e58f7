#pragma once
// util::RepeatPressEventTrigger: fires onLongPress repeatedly while its control is held down:
// first after `delay` seconds of holding, then every `interval` seconds (at most once a frame).
//
//   auto* repeat = button->AddComponent<util::RepeatPressEventTrigger>();
//   repeat->onLongPress.AddListener([] { ++count; });
//
// Main thread only (the event system and the frame loop call it). Times are the engine's
// scaled time, so the manual clock steps it exactly.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/component_registry.h"
#include "platform/uikit/base_behaviour.h"
#include "platform/uikit/pointer_event.h"
#include "platform/uikit/pointer_handler.h"
#include "platform/uikit/ui_event.h"

namespace keel::shell::util {

class RepeatPressEventTrigger : public uikit::BaseBehaviour, public uikit::PointerHandler {
public:
    float interval = 0.1f;  // seconds between repeats
    float delay = 1.0f;     // seconds of holding before the first repeat
    uikit::EventList<> onLongPress;
    bool isPointDown = false;    // held on the control
    float lastInvokeTime = 0;    // engine time of the last firing
    float m_Delay = 0;           // hold time left before firing may start

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnPointerDown(uikit::PointerEvent& event) override;
    void OnPointerUp(uikit::PointerEvent& event) override;
    void OnPointerExit(uikit::PointerEvent& event) override;
    uint32_t handledEvents() const override;

    static void Reflect(engine::FieldTable<RepeatPressEventTrigger>& t);
};

}  // namespace keel::shell::util
