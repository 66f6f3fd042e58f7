#pragma once
// Internal to the engine: runs one callback of a component so that an exception escaping it is
// logged at level exception and ends that callback only, never the frame loop.

#include <exception>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/object.h"

namespace keel::engine::detail {

template <class F>
void Guarded(const Object* owner, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Exception(std::string(what) + " of " + owner->name() + ": " + e.what());
    } catch (...) {
        Log::Exception(std::string(what) + " of " + owner->name() + ": unknown exception");
    }
}

}  // namespace keel::engine::detail
