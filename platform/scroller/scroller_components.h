#pragma once
// RegisterScrollerComponents(): adds ScrollList and RowView to the component registry, so
// layouts place and wire recycling lists and `keel pack` checks them.
//
//   RegisterScrollerComponents();   // after RegisterUikitComponents; again is harmless
//
// Main thread, before layouts are built or packed.

namespace keel::scroller {

void RegisterScrollerComponents();

}  // namespace keel::scroller
