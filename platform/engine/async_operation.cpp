// AsyncOperation settling, completers landing on the main thread, and the routine await.
#include "platform/engine/async_operation.h"

#include "platform/engine/engine.h"
#include "platform/engine/routine.h"
#include "platform/engine/time.h"
#include "platform/engine/worker_pool.h"

namespace keel::engine {

// Settles operations once on the main thread and carries results there from other threads. A
// completer first claims the right to settle, then Land queues a closure that finds the operation
// through a weak pointer and calls Succeed or Fail, which end in Settle. Settle runs the
// completion callbacks, and an awaiting routine reads the outcome through SettledStatus.
AsyncOperation::AsyncOperation() : m_shared(std::make_shared<detail::AsyncShared>()) {}

AsyncOperation::~AsyncOperation() = default;

// The state is final before any callback runs, so a callback that calls Cancel or Complete changes
// nothing and one that calls OnCompleted is served at once. The list is moved out first, so the
// loop never walks a vector that is being changed.
bool AsyncOperation::Settle(AsyncStatus status, StatusCode code, std::string message) {
    if (isDone()) return false;
    m_status = status;
    m_code = code;
    m_error = std::move(message);
    m_cancelHook = nullptr;
    auto callbacks = std::move(m_completed);
    m_completed.clear();
    for (auto& cb : callbacks) cb();
    return true;
}

void AsyncOperation::Complete() {
    Settle(AsyncStatus::Done, StatusCode::Ok, {});
}

void AsyncOperation::Fail(std::string message, StatusCode code) {
    if (code == StatusCode::Ok) code = StatusCode::Internal;  // a failure always carries a code
    Settle(AsyncStatus::Failed, code, std::move(message));
}

void AsyncOperation::Cancel() {
    if (isDone()) return;
    m_shared->cancelled = true;
    // The hook is moved to a local because it may settle the operation itself, and Settle clears
    // m_cancelHook. In that case the Settle below returns false and the hook's outcome stands.
    if (auto hook = std::move(m_cancelHook)) hook();
    Settle(AsyncStatus::Cancelled, StatusCode::Cancelled, "cancelled");
}

void AsyncOperation::OnCompleted(std::function<void()> callback) {
    if (isDone()) {
        callback();
        return;
    }
    m_completed.push_back(std::move(callback));
}

namespace detail {

CompletionCore::CompletionCore(const std::shared_ptr<AsyncOperation>& op)
    : m_op(op), m_shared(op->shared()), m_engine(Engine::Current()), m_startFrame(Time::frameCount()) {}

// Runs when the last copy of the completer goes. Claim fails here if Succeed or Fail was already
// called, so a result on its way is not overridden.
CompletionCore::~CompletionCore() {
    if (Claim())
        Land([](AsyncOperation& op) {
            op.Fail("the operation ended without a result", StatusCode::Internal);
        });
}

// The closure copies the weak pointer and not this, so it may run after the core is gone. An
// operation nobody holds any more is skipped.
void CompletionCore::Land(std::function<void(AsyncOperation&)> settle) {
    CompleteOnMain(m_engine, m_startFrame, [op = m_op, settle = std::move(settle)] {
        if (std::shared_ptr<AsyncOperation> alive = op.lock()) settle(*alive);
    });
}

void SuspendUntilSettled(void* routineFrame, std::shared_ptr<AsyncOperation> op) {
    SetWaitOperation(Routine::Handle::from_address(routineFrame), std::move(op));
}

Status SettledStatus(const AsyncOperation* op) {
    if (!op) return {StatusCode::InvalidArgument, "no operation to wait for"};
    switch (op->status()) {
        case AsyncStatus::Done: return Status::Ok();
        case AsyncStatus::Cancelled: return {StatusCode::Cancelled, op->error()};
        case AsyncStatus::Failed: return {op->errorCode(), op->error()};
        case AsyncStatus::Pending: break;
    }
    return {StatusCode::Internal, "the operation has not finished"};
}

}  // namespace detail
}  // namespace keel::engine
