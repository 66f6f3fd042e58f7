#pragma once
// HierarchyVersion(): a counter that moves whenever any scene hierarchy changes shape (an object
// made, moved, reordered, activated, deactivated or destroyed; a component added, removed,
// enabled or disabled). TransformVersion(): one that moves whenever a transform's local values
// change (position, rotation, scale; a rect transform's anchors, pivot, size). Caches derived
// from the scene (the UI draw order and its rectangles) compare them with the values they were
// built at instead of walking the scene every frame.
//
//   if (m_builtAt != HierarchyVersion()) Rebuild();
//
// Main thread only.

#include <cstdint>

namespace keel::engine {

uint64_t HierarchyVersion();
uint64_t TransformVersion();

namespace detail {
// Called by the engine where the hierarchy changes.
void HierarchyChanged();
// Called by the transforms' setters.
extern uint64_t g_transformVersion;
inline void TransformChanged() { ++g_transformVersion; }
}  // namespace detail

}  // namespace keel::engine
