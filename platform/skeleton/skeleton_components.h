#pragma once
// RegisterSkeletonComponents(): adds WorldSkeleton and UiSkeleton to the component registry,
// so layouts can hold them and `keel pack` checks them.
//
//   RegisterSkeletonComponents();  // after RegisterUikitComponents; again is harmless
//
// Main thread, before layouts are built or packed.

namespace keel::skeleton {

void RegisterSkeletonComponents();

}  // namespace keel::skeleton
