#pragma once
// AsyncOperation: work that finishes on a later frame (asset load, web request, file write).
//
//   auto op = std::make_shared<AsyncOperation>();
//   ...  op->Complete();            // on the main thread, when the work is done
//   co_await WaitFor(op);          // inside a routine
//
// Shared ownership: the starter and any waiting routine hold it. Complete() on the main thread.

#include <functional>
#include <vector>

namespace keel::engine {

class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    bool isDone() const { return m_done; }
    float progress() const { return m_done ? 1.0f : m_progress; }
    void setProgress(float p) { m_progress = p; }

    // Marks the operation finished and calls the completion callbacks once, in order.
    void Complete();
    // Called once when the operation finishes (at once when it already has).
    void OnCompleted(std::function<void()> callback);

private:
    bool m_done = false;
    float m_progress = 0;
    std::vector<std::function<void()>> m_completed;
};

}  // namespace keel::engine
