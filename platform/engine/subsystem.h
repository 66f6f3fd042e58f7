#pragma once
// Subsystem: an engine service that is not a component (bundles, web requests, file writes, a
// tween driver, the UI event system, ...), started and stopped by the engine in a fixed order
// and called at the frame phases it asks for.
//
//   class TweenDriver : public Subsystem {
//   public:
//       TweenDriver() : Subsystem("Tweens", SubsystemOrder::TWEENS, AFTER_LATE_UPDATE) {}
//       void AfterLateUpdate() override { /* advance every running tween */ }
//   };
//   const SubsystemRegistration<TweenDriver> TWEENS_REGISTERED;   // in tween_driver.cpp
//
// A registration gives every engine made afterwards its own instance; the engine owns it and
// starts the registered services in their order. Engine::AddSubsystem starts one at once in a
// running engine. Main thread only: every hook runs on the thread that ticks the engine.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace keel::engine {

// Start order, lowest first; services stop in the reverse order, so a service may use those
// ordered before it from Start to Stop. The gaps leave room for services in between.
namespace SubsystemOrder {
inline constexpr int WORKERS = 100;      // threads that run jobs off the main thread
inline constexpr int BUNDLES = 200;      // resource bundles and asset decoding
inline constexpr int FILE_WRITES = 300;  // asynchronous file writes
inline constexpr int WEB = 400;          // web requests
inline constexpr int SOCKETS = 500;      // game-server connections
inline constexpr int AUDIO = 600;
inline constexpr int RENDERER = 700;
inline constexpr int TWEENS = 800;
inline constexpr int UI = 900;  // event system and layout rebuilds
}  // namespace SubsystemOrder

class Subsystem {
public:
    // The frame phases a service is called at; a service asks for them when it is made.
    enum Phase : uint8_t {
        BEFORE_UPDATE = 1,      // after Start callbacks, before any Update
        AFTER_LATE_UPDATE = 2,  // after every LateUpdate, before end-of-frame routines
        END_OF_FRAME = 4,       // after end-of-frame routines and deferred destruction
    };

    Subsystem(std::string name, int order, uint8_t phases = 0)
        : m_name(std::move(name)), m_order(order), m_phases(phases) {}
    virtual ~Subsystem() = default;
    Subsystem(const Subsystem&) = delete;
    Subsystem& operator=(const Subsystem&) = delete;

    const std::string& name() const { return m_name; }
    int order() const { return m_order; }
    uint8_t phases() const { return m_phases; }

    // Once, when the engine is made (or the service added). A service whose Start throws is
    // logged and dropped: it gets no hooks and no Stop.
    virtual void Start() {}
    // At Engine::Shutdown and again when the engine is destroyed. The engine may run on after
    // Shutdown (a new boot), so Stop releases what the service holds and leaves it usable.
    virtual void Stop() {}
    virtual void BeforeUpdate() {}
    virtual void AfterLateUpdate() {}
    virtual void EndOfFrame() {}

private:
    std::string m_name;
    int m_order;
    uint8_t m_phases;
};

namespace detail {
using SubsystemFactory = std::function<std::unique_ptr<Subsystem>()>;
// Adds a factory that every engine made afterwards calls once. Before main or on the main thread.
void RegisterSubsystem(SubsystemFactory make);
// The registered factories, in registration order.
const std::vector<SubsystemFactory>& RegisteredSubsystems();
}  // namespace detail

// A namespace-scope object of this type in a service's own .cpp registers the service; the
// service then runs in every program that links that file, that is every program using it.
template <class T>
struct SubsystemRegistration {
    SubsystemRegistration() {
        detail::RegisterSubsystem([] { return std::make_unique<T>(); });
    }
};

}  // namespace keel::engine
