#pragma once
// RegisterControlComponents(): adds the controls (selectable, button, toggle, toggle group,
// input field, slider, scroll bar, scroll view) to the component registry, so layouts place
// and wire them and `keel pack` checks them. RegisterUikitComponents() calls it.
//
//   RegisterControlComponents();   // again is harmless
//
// Main thread, before templates are loaded; the UI toolkit's graphics must be registered first
// (Selectable's target graphic refers to them).

namespace keel::uikit {

void RegisterControlComponents();

}  // namespace keel::uikit
