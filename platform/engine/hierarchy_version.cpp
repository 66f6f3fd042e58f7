// The hierarchy change counter.
#include "platform/engine/hierarchy_version.h"

namespace keel::engine {
namespace {
uint64_t g_version = 1;
}  // namespace

uint64_t HierarchyVersion() { return g_version; }

void detail::HierarchyChanged() { ++g_version; }

}  // namespace keel::engine
