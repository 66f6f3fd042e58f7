#pragma once
// HierarchyVersion(): a counter that moves whenever any scene hierarchy changes shape (an object
// made, moved, reordered, activated, deactivated or destroyed; a component added, removed,
// enabled or disabled). Caches derived from the hierarchy (the UI draw order) compare it with
// the value they were built at instead of walking the scene every frame.
//
//   if (m_builtAt != HierarchyVersion()) Rebuild();
//
// Main thread only.

#include <cstdint>

namespace keel::engine {

uint64_t HierarchyVersion();

namespace detail {
// Called by the engine where the hierarchy changes.
void HierarchyChanged();
}  // namespace detail

}  // namespace keel::engine
