#pragma once
// RegisterGridListComponents(): adds the grid list's components (Controller, CellView,
// RowCellView) and the recycling list they stand on to the component registry, so window
// layouts hold them and `keel pack` checks them.
//
//   RegisterGridListComponents();   // after the UI toolkit's registration; again is harmless
//
// Main thread, before layouts are built or packed.

namespace keel::shell {

void RegisterGridListComponents();

}  // namespace keel::shell
