#pragma once
// AsyncOperation: work that finishes on a later frame (asset load, web request, file write).
//
//   auto [op, done] = MakeAsync<std::string>();                          // main thread
//   WorkerPool::Instance().Submit([done] { done.Succeed(ReadAll()); });   // any thread
//   Result<std::string> r = co_await Await(op);      // in a routine: the value, or the error
//
// Pending until Done, Failed (error text + StatusCode) or Cancelled; it settles once. The
// operation lives on the main thread, shared by its starter and waiters; AsyncCompleter (any
// thread) lands the result there through the engine queue, a frame after MakeAsync at the
// earliest (at once without an engine). Operations without a value are AsyncResult<Unit>.

#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/status.h"

namespace keel::engine {

class Engine;

enum class AsyncStatus { Pending, Done, Failed, Cancelled };

namespace detail {
// What the main-thread operation and its any-thread completers share.
struct AsyncShared {
    std::atomic<float> progress{0};
    std::atomic<bool> cancelled{false};
};
}  // namespace detail

class AsyncOperation {
public:
    AsyncOperation();
    virtual ~AsyncOperation();
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    AsyncStatus status() const { return m_status; }
    bool isDone() const { return m_status != AsyncStatus::Pending; }
    float progress() const { return m_status == AsyncStatus::Done ? 1.0f : m_shared->progress.load(); }
    void setProgress(float p) { m_shared->progress = p; }
    // The failure text; empty unless Failed ("cancelled" when Cancelled).
    const std::string& error() const { return m_error; }
    // Ok when Done or Pending; the failure code when Failed; Cancelled when Cancelled.
    StatusCode errorCode() const { return m_code; }

    // Settle the operation (main thread): mark it done / failed, then call the completion
    // callbacks once, in order. Ignored when already settled.
    void Complete();
    void Fail(std::string message, StatusCode code = StatusCode::Internal);
    // Gives up a pending operation: its completers see cancelled(), the service's cancel hook
    // runs (a web request aborts its transfer), then the completion callbacks.
    void Cancel();

    // Called once when the operation settles (at once when it already has). Main thread.
    void OnCompleted(std::function<void()> callback);
    // For the service that runs the work: called by Cancel() on a pending operation.
    void SetCancelHook(std::function<void()> hook) { m_cancelHook = std::move(hook); }

    std::shared_ptr<detail::AsyncShared> shared() const { return m_shared; }

protected:
    bool Settle(AsyncStatus status, StatusCode code, std::string message);

private:
    AsyncStatus m_status = AsyncStatus::Pending;
    StatusCode m_code = StatusCode::Ok;
    std::string m_error;
    std::shared_ptr<detail::AsyncShared> m_shared;
    std::function<void()> m_cancelHook;
    std::vector<std::function<void()>> m_completed;
};

// An operation with a value once Done.
template <class T>
class AsyncResult : public AsyncOperation {
public:
    // The value; precondition: status() == Done.
    const T& result() const { return *m_value; }
    void Succeed(T value) {
        if (isDone()) return;
        m_value = std::move(value);
        Complete();
    }

private:
    std::optional<T> m_value;
};

namespace detail {
// The any-thread half shared by all copies of one completer.
class CompletionCore {
public:
    explicit CompletionCore(const std::shared_ptr<AsyncOperation>& op);
    // A completer dropped without settling fails the operation, so no waiter hangs.
    ~CompletionCore();
    CompletionCore(const CompletionCore&) = delete;
    CompletionCore& operator=(const CompletionCore&) = delete;

    // True for the first settle only.
    bool Claim() { return !m_claimed.exchange(true); }
    // Runs settle on the main thread, in a frame later than the core's making, when the
    // operation is still alive and pending.
    void Land(std::function<void(AsyncOperation&)> settle);
    AsyncShared& shared() { return *m_shared; }

private:
    std::weak_ptr<AsyncOperation> m_op;
    std::shared_ptr<AsyncShared> m_shared;
    Engine* m_engine;
    int m_startFrame;
    std::atomic<bool> m_claimed{false};
};
}  // namespace detail

// The any-thread side of an AsyncResult<T>. Copyable; the first Succeed or Fail wins.
template <class T>
class AsyncCompleter {
public:
    explicit AsyncCompleter(std::shared_ptr<detail::CompletionCore> core) : m_core(std::move(core)) {}

    void Succeed(T value) const {
        if (!m_core->Claim()) return;
        auto box = std::make_shared<T>(std::move(value));
        m_core->Land([box](AsyncOperation& op) {
            static_cast<AsyncResult<T>&>(op).Succeed(std::move(*box));
        });
    }
    void Fail(std::string message, StatusCode code = StatusCode::Internal) const {
        if (!m_core->Claim()) return;
        m_core->Land([message = std::move(message), code](AsyncOperation& op) {
            op.Fail(message, code);
        });
    }
    void SetProgress(float p) const { m_core->shared().progress = p; }
    // The main thread cancelled the operation: the work may stop early.
    bool cancelled() const { return m_core->shared().cancelled; }

private:
    std::shared_ptr<detail::CompletionCore> m_core;
};

// A pending operation and its completer. Main thread (it notes the current engine and frame).
template <class T>
std::pair<std::shared_ptr<AsyncResult<T>>, AsyncCompleter<T>> MakeAsync() {
    auto op = std::make_shared<AsyncResult<T>>();
    return {op, AsyncCompleter<T>(std::make_shared<detail::CompletionCore>(op))};
}

namespace detail {
// Suspends the routine whose frame is at address until op settles.
void SuspendUntilSettled(void* routineFrame, std::shared_ptr<AsyncOperation> op);
Status SettledStatus(const AsyncOperation* op);

struct AwaitBase {
    std::shared_ptr<AsyncOperation> operation;
    bool await_ready() const noexcept { return !operation || operation->isDone(); }
    void await_suspend(std::coroutine_handle<> h) { SuspendUntilSettled(h.address(), operation); }
};

template <class T>
struct AwaitResult : AwaitBase {
    Result<T> await_resume() const {
        Status s = SettledStatus(operation.get());
        if (!s.ok()) return s;
        return static_cast<const AsyncResult<T>&>(*operation).result();
    }
};

struct AwaitStatus : AwaitBase {
    Status await_resume() const { return SettledStatus(operation.get()); }
};
}  // namespace detail

// In a routine: `Result<T> r = co_await Await(op);` resumes once op settles (at once when it
// has): the value when Done; the error text and its code when Failed; StatusCode::Cancelled
// when Cancelled. A null operation gives InvalidArgument.
template <class T>
detail::AwaitResult<T> Await(std::shared_ptr<AsyncResult<T>> op) {
    return {{std::move(op)}};
}
// For an operation without a typed value: the Status only.
inline detail::AwaitStatus Await(std::shared_ptr<AsyncOperation> op) {
    return {{std::move(op)}};
}

}  // namespace keel::engine
