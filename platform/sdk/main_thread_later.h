#pragma once
// MainThreadLater: how the desktop SDK simulators answer, as device SDKs do: not inside the
// call but later, on the main thread (during the next frame's queue drain). Without a running
// engine the answer runs at once.
//
//   MainThreadLater([listener] { listener->OnLoaded(ad); });
//
// Any thread.

#include <functional>

#include "platform/engine/engine.h"

namespace keel::sdk {

inline void MainThreadLater(std::function<void()> fn) {
    if (engine::Engine* engine = engine::Engine::Current())
        engine->Post(std::move(fn));
    else
        fn();
}

}  // namespace keel::sdk
