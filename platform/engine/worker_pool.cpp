// The engine worker pool and the hand-over to the main thread.
#include "platform/engine/worker_pool.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace keel::engine {
namespace {
constexpr int WORKERS = 4;

// Runs fn on the main thread during a frame later than startFrame.
struct Later {
    Engine* engine;
    int startFrame;
    std::function<void()> fn;
    void operator()() {
        if (Time::frameCount() <= startFrame)
            engine->Post(std::move(*this));
        else
            fn();
    }
};
}  // namespace

WorkerPool& WorkerPool::Instance() {
    static WorkerPool pool;
    return pool;
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
}

void WorkerPool::Submit(std::function<void()> job, Kind kind) {
    {
        std::lock_guard lock(m_lock);
        if (m_threads.empty())
            for (int i = 0; i < WORKERS; ++i) m_threads.emplace_back([this] { Run(); });
        m_jobs.push_back({std::move(job), kind});
    }
    m_wake.notify_one();
}

void WorkerPool::Drain() {
    std::deque<Job> dropped, kept;
    std::unique_lock lock(m_lock);
    for (Job& job : m_jobs) (job.kind == DROPPABLE ? dropped : kept).push_back(std::move(job));
    m_jobs.swap(kept);
    m_idle.wait(lock, [this] { return m_running == 0 && m_jobs.empty(); });
    lock.unlock();
    // dropped is destroyed here, outside the lock.
}

void WorkerPool::Run() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_stop) return;
        std::function<void()> job = std::move(m_jobs.front().run);
        m_jobs.pop_front();
        ++m_running;
        lock.unlock();
        try {
            job();
        } catch (...) {
            LogWorkerException();
        }
        job = nullptr;
        lock.lock();
        if (--m_running == 0 && m_jobs.empty()) m_idle.notify_all();
    }
}

void CompleteOnMain(Engine* engine, int startFrame, std::function<void()> fn) {
    if (engine)
        engine->Post(Later{engine, startFrame, std::move(fn)});
    else
        fn();
}

void SubmitOrRun(std::function<void()> work, WorkerPool::Kind kind) {
    if (Engine::Current())
        WorkerPool::Instance().Submit(std::move(work), kind);
    else
        work();
}

std::string LogWorkerException() {
    std::string text;
    try {
        throw;
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = "unknown exception";
    }
    Log::Exception("Worker job: " + text);
    return text;
}

}  // namespace keel::engine
