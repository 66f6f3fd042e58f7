#pragma once
// RegisterShellComponents(): adds every component type of the shell (and of the UI toolkit) that
// layouts may name to the engine's component registry, so the client and the content build
// check layouts alike.
//
//   RegisterShellComponents();   // before loading or packing layouts
//
// Main thread; registering twice is harmless.

namespace keel::shell {

void RegisterShellComponents();

}  // namespace keel::shell
