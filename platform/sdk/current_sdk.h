#pragma once
// CurrentSdk<Interface, Desktop>: the process's one SDK object of a kind, the desktop simulator
// until a platform sets its own. It lives until the process ends (never destroyed at exit, so
// no SDK outlives the engine log it may listen to).
//
//   Analytics& Analytics::Current() { return CurrentSdk<Analytics, DesktopAnalytics>::Get(); }
//
// Main thread only.

#include <memory>

namespace keel::sdk {

template <class Interface, class Desktop>
class CurrentSdk {
public:
    static Interface& Get() { return *Slot(); }
    // nullptr puts a new desktop simulator back.
    static void Set(std::unique_ptr<Interface> sdk) {
        Slot() = sdk ? std::move(sdk) : std::make_unique<Desktop>();
    }

private:
    static std::unique_ptr<Interface>& Slot() {
        static auto* slot = new std::unique_ptr<Interface>(std::make_unique<Desktop>());
        return *slot;
    }
};

}  // namespace keel::sdk
