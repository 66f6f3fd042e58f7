#pragma once
// Internal to the engine: runs one callback (of a component, a scene builder or listener, a posted
// task) so that an exception escaping it is logged at level exception and ends that callback only,
// never the frame loop.

#include <string>

#include "platform/engine/log.h"
#include "platform/engine/object.h"

namespace keel::engine::detail {

// A callback named by what it is ("Main-thread task", "Scene builder of Boot").
template <class F>
void GuardedTask(const std::string& what, F&& f) {
    try {
        f();
    } catch (...) {
        Log::CaughtException(what);
    }
}

// A component's callback, named by its kind and the component ("Update of Player").
template <class F>
void Guarded(const Object* owner, const char* what, F&& f) {
    try {
        f();
    } catch (...) {
        Log::CaughtException(std::string(what) + " of " + owner->name());
    }
}

}  // namespace keel::engine::detail
