#pragma once
// RegisterDragInputComponents(): adds UGUIForDrag, UIDragEvent and RepeatPressEventTrigger to the
// engine's component registry, so layouts place them and copies keep their settings.
//
//   RegisterDragInputComponents();   // with the shell's other components, before layouts load
//
// Main thread; registering twice is harmless. The UI toolkit's components must be registered
// first (their base fields).

namespace keel::shell {

void RegisterDragInputComponents();

}  // namespace keel::shell
