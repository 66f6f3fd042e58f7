#pragma once
// Routines: work that runs across frames, written as C++20 coroutines.
//
// A function returning Routine is lazily started: calling it makes the routine, and
// ScriptComponent::StartCoroutine runs it to its first wait. A routine ends with the component
// that started it, and also with the object it runs for: the object of a member routine, or the
// engine object passed as its first reference parameter. A routine whose object is gone before it
// starts never runs (awaited, it counts as ended at once).
//
//   Routine Blink(Image* img) {
//       co_await WaitForSeconds{0.5f};        // scaled game time
//       co_await NextFrame{};
//       co_await Other();                     // start another routine and wait for its end
//       co_await WaitUntil{[&] { return ready; }};
//   }
//   Coroutine c = component->StartCoroutine(Blink(img));
//
// Waits: NextFrame, WaitForSeconds (scaled), WaitForSecondsRealtime, WaitUntil, WaitForEndOfFrame,
// WaitForFixedUpdate, another Routine, WaitFor(shared_ptr<AsyncOperation>). Every wait but the
// end-of-frame and fixed-step ones resumes in the routine phase of a later frame. An exception
// escaping a routine is logged at level exception and ends that routine only. Main thread only.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/engine/async_operation.h"
#include "platform/engine/object.h"

namespace keel::engine {

class ScriptComponent;
struct RoutineSlot;

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        RoutineSlot* slot = nullptr;  // set when started
        engine::Handle<Object> target;  // the object the routine runs for; empty for none
        std::exception_ptr error;

        promise_type() = default;
        // The coroutine's arguments come in, a member routine's (or a lambda's) object first. The
        // routine runs for the first argument when that is an engine object, else for the second
        // when that is one (a lambda's or a plain class's member routine taking an engine object
        // first); any other routine takes the default. The tests are conversions because g++ 12
        // passes a member routine's object as a reference type the type traits do not see as one.
        template <class First, class... Rest>
            requires std::is_convertible_v<First&, const Object&>
        explicit promise_type(First&& first, Rest&&...)
            : target(&static_cast<const Object&>(first)) {}
        template <class Self, class First, class... Rest>
            requires(!std::is_convertible_v<Self&, const Object&> &&
                     std::is_convertible_v<First&, const Object&>)
        explicit promise_type(Self&&, First&& first, Rest&&...)
            : target(&static_cast<const Object&>(first)) {}
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : m_handle(other.m_handle) { other.m_handle = {}; }
    Routine& operator=(Routine&& other) noexcept;
    ~Routine();
    explicit operator bool() const { return static_cast<bool>(m_handle); }

    // Gives the coroutine to the scheduler.
    Handle Release() {
        Handle h = m_handle;
        m_handle = {};
        return h;
    }

    // co_await on a routine: start it on the same component and resume when it has ended.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() noexcept { return !child; }
        bool await_suspend(Handle parent);
        void await_resume() noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

private:
    explicit Routine(Handle h) : m_handle(h) {}
    Handle m_handle;
};

// A started routine, for StopCoroutine; empty when the routine could not start.
struct Coroutine {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
};

enum class WaitKind : uint8_t {
    None, NextFrame, Seconds, RealSeconds, Until, EndOfFrame, FixedStep, Child, Operation
};

namespace detail {
// Records the wait of the suspending routine.
void SetWait(Routine::Handle h, WaitKind kind, double until = 0);
void SetWaitPredicate(Routine::Handle h, std::function<bool()> predicate);
void SetWaitOperation(Routine::Handle h, std::shared_ptr<AsyncOperation> op);

template <WaitKind K>
struct SimpleWait {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { SetWait(h, K); }
    void await_resume() const noexcept {}
};
}  // namespace detail

struct NextFrame : detail::SimpleWait<WaitKind::NextFrame> {};
struct WaitForEndOfFrame : detail::SimpleWait<WaitKind::EndOfFrame> {};
struct WaitForFixedUpdate : detail::SimpleWait<WaitKind::FixedStep> {};

struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits with non-trivial members have constructors: g++ 12 destroys an aggregate-initialised
// awaitable temporary twice.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::SetWaitPredicate(h, std::move(predicate)); }
    void await_resume() const noexcept {}
};

struct WaitFor {
    explicit WaitFor(std::shared_ptr<AsyncOperation> op) : operation(std::move(op)) {}
    std::shared_ptr<AsyncOperation> operation;
    bool await_ready() const noexcept { return !operation || operation->isDone(); }
    void await_suspend(Routine::Handle h) { detail::SetWaitOperation(h, std::move(operation)); }
    void await_resume() const noexcept {}
};

}  // namespace keel::engine
