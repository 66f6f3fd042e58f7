#pragma once
// Internal to the engine: runs one callback of a component or service so that an exception
// escaping it is logged at level exception and ends that callback only, never the frame loop.

#include <exception>
#include <string>
#include <utility>

#include "platform/engine/log.h"
#include "platform/engine/object.h"

namespace keel::engine::detail {

// Returns false when f threw. who() names the owner; it is asked only after a throw, since the
// callback may have renamed it.
template <class Who, class F>
bool GuardedCall(Who&& who, const char* what, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        Log::Exception(std::string(what) + " of " + std::string(who()) + ": " + e.what());
    } catch (...) {
        Log::Exception(std::string(what) + " of " + std::string(who()) + ": unknown exception");
    }
    return false;
}

template <class F>
bool Guarded(const Object* owner, const char* what, F&& f) {
    return GuardedCall([owner] { return owner->name(); }, what, std::forward<F>(f));
}

}  // namespace keel::engine::detail
