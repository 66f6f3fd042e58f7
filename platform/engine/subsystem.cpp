// The registry of subsystems every new engine starts.
#include "platform/engine/subsystem.h"

namespace keel::engine::detail {
namespace {

std::vector<SubsystemFactory>& Factories() {
    static std::vector<SubsystemFactory> factories;
    return factories;
}

}  // namespace

void RegisterSubsystem(SubsystemFactory make) {
    Factories().push_back(std::move(make));
}

const std::vector<SubsystemFactory>& RegisteredSubsystems() {
    return Factories();
}

}  // namespace keel::engine::detail
