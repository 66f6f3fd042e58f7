// The skeleton component registrations.
#include "platform/skeleton/skeleton_components.h"

#include "platform/skeleton/ui_skeleton.h"
#include "platform/skeleton/world_skeleton.h"

namespace keel::skeleton {

// Puts both skeleton component types into the one shared registry, each under a string equal to
// its C++ class name.
void RegisterSkeletonComponents() {
    engine::ComponentRegistry& r = engine::ComponentRegistry::Instance();
    r.Register<WorldSkeleton>("WorldSkeleton");
    r.Register<UiSkeleton>("UiSkeleton");
}

}  // namespace keel::skeleton
