#pragma once
// Button: a selectable that runs its onClick listeners on a click through the event system
// (press and release on it, no drag in between) while it is interactable.
//
//   auto* b = go->AddComponent<Button>();
//   b->onClick.AddListener([] { Log::Info("pressed"); });
//   b->onClick.Invoke();   // what a click does; scripts use it to simulate one
//
// Main thread only. Listeners belong to the button's event list (ui_event.h).

#include "platform/uikit/selectable.h"
#include "platform/uikit/ui_event.h"

namespace keel::uikit {

class Button : public Selectable {
public:
    static void Reflect(engine::FieldTable<Button>& t);

    EventList<> onClick;

    uint32_t handledEvents() const override;
    void OnPointerClick(PointerEvent& e) override;
};

}  // namespace keel::uikit
