#pragma once
// Internal to the engine: runs one callback (of a component or service, a scene builder or
// listener, a posted task) so that an exception escaping it is logged at level exception and ends
// that callback only, never the frame loop.

#include <string>
#include <utility>

#include "platform/engine/log.h"
#include "platform/engine/object.h"

namespace keel::engine::detail {

// Returns false when f threw, after logging "<name()>: <the exception's message>". name() is asked
// only after a throw, since the callback may have renamed what it names.
template <class Name, class F>
bool GuardedNamed(Name&& name, F&& f) {
    try {
        f();
        return true;
    } catch (...) {
        Log::CaughtException(name());
    }
    return false;
}

// A callback of an owner that who() names: logged as "<what> of <who()>: ...".
template <class Who, class F>
bool GuardedCall(Who&& who, const char* what, F&& f) {
    return GuardedNamed([&] { return std::string(what) + " of " + std::string(who()); },
                        std::forward<F>(f));
}

template <class F>
bool Guarded(const Object* owner, const char* what, F&& f) {
    return GuardedCall([owner] { return owner->name(); }, what, std::forward<F>(f));
}

// A callback that belongs to no object, named by what it is ("Main-thread task").
template <class F>
bool GuardedTask(const std::string& what, F&& f) {
    return GuardedNamed([&what] { return what; }, std::forward<F>(f));
}

}  // namespace keel::engine::detail
