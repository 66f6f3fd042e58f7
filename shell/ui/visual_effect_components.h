#pragma once
// RegisterVisualEffectComponents(): adds GradientText, UnderLine, ClickEffect, UGUIParticleMask,
// MeshTest and CanvasAdapter to the engine's component registry, so layouts place them and
// copies keep their settings.
//
//   RegisterVisualEffectComponents();   // with the shell's other components, before layouts load
//
// Main thread; registering twice is harmless. The UI toolkit's components must be registered
// first (MeshTest draws through its MeshGraphic).

namespace keel::shell {

void RegisterVisualEffectComponents();

}  // namespace keel::shell
