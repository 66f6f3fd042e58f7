#pragma once
// Work off the main thread: a small pool of worker threads, and the way back to the main thread.
//
//   auto op = RunOnWorker<Image>([path] { return DecodePng(path); });   // main thread
//   Result<Image> img = co_await Await(op);   // a frame later at the earliest; a throw fails it
//
// WorkerPool::Submit and CompleteOnMain: any thread. RunOnWorker: main thread. Jobs never touch
// engine objects; they hand results to the main thread. A job that throws is caught and logged
// (and, through RunOnWorker, fails its operation); the pool keeps running.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/async_operation.h"

namespace keel::engine {

// A few threads that run jobs in submission order. Engine shutdown drains it.
class WorkerPool {
public:
    static WorkerPool& Instance();
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // A job that must finish (a file write) still runs when the pool drains; others are dropped.
    enum Kind { DROPPABLE, MUST_FINISH };
    void Submit(std::function<void()> job, Kind kind = DROPPABLE);
    // Drops queued droppable jobs and waits for running and must-finish ones (engine shutdown).
    // Main thread.
    void Drain();

private:
    WorkerPool() = default;
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    struct Job {
        std::function<void()> run;
        Kind kind;
    };
    std::deque<Job> m_jobs;
    std::vector<std::thread> m_threads;
    int m_running = 0;
    bool m_stop = false;
};

// Runs fn on the main thread, through engine's queue, in a frame later than startFrame. engine
// is the one that was current when the work started; without one, fn runs at once here.
void CompleteOnMain(Engine* engine, int startFrame, std::function<void()> fn);

// Submits work to the pool while an engine runs; runs it at once here otherwise.
void SubmitOrRun(std::function<void()> work, WorkerPool::Kind kind = WorkerPool::DROPPABLE);

// Logs the exception in flight at level exception ("Worker job: ...") and returns its text.
std::string LogWorkerException();

// Runs job on the pool; its value (or the text of what it threw, as a Failed operation with
// StatusCode::Internal) lands on the main thread a frame later at the earliest. Without an
// engine the job runs at once.
template <class T>
std::shared_ptr<AsyncResult<T>> RunOnWorker(std::function<T()> job) {
    auto [op, done] = MakeAsync<T>();
    auto work = [job = std::move(job), done = done] {
        if (done.cancelled()) return;
        try {
            done.Succeed(job());
        } catch (...) {
            done.Fail(LogWorkerException(), StatusCode::Internal);
        }
    };
    SubmitOrRun(std::move(work));
    return op;
}

}  // namespace keel::engine
