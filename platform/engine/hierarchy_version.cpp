// The hierarchy and transform change counters.
#include "platform/engine/hierarchy_version.h"

namespace keel::engine {
namespace {
uint64_t g_version = 1;
}  // namespace

uint64_t detail::g_transformVersion = 1;

uint64_t HierarchyVersion() { return g_version; }
uint64_t TransformVersion() { return detail::g_transformVersion; }

void detail::HierarchyChanged() { ++g_version; }

}  // namespace keel::engine
