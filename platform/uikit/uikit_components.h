#pragma once
// RegisterUikitComponents(): adds the UI toolkit's component types to the component registry, so
// layouts place and configure them and `keel pack` checks them.
//
//   RegisterUikitComponents();   // before loading or packing layouts; again is harmless
//
// Main thread, before templates are loaded.

namespace keel::uikit {

void RegisterUikitComponents();

}  // namespace keel::uikit
