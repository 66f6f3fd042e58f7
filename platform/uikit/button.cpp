// Button: onClick on a click.
#include "platform/uikit/button.h"

namespace keel::uikit {

// Click joins the events that Selectable handles, and a click with button 0 runs the onClick
// listeners while the control is interactable.
void Button::Reflect(engine::FieldTable<Button>& t) { t.Base<Selectable>(); }

uint32_t Button::handledEvents() const {
    return Selectable::handledEvents() | EventBit(PointerEventKind::Click);
}

void Button::OnPointerClick(PointerEvent& e) {
    if (e.button != 0 || !IsInteractable()) return;
    onClick.Invoke();
}

}  // namespace keel::uikit
