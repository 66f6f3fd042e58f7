// AsyncOperation completion.
#include "platform/engine/async_operation.h"

namespace keel::engine {

void AsyncOperation::Complete() {
    if (m_done) return;
    m_done = true;
    auto callbacks = std::move(m_completed);
    m_completed.clear();
    for (auto& cb : callbacks) cb();
}

void AsyncOperation::OnCompleted(std::function<void()> callback) {
    if (m_done) {
        callback();
        return;
    }
    m_completed.push_back(std::move(callback));
}

}  // namespace keel::engine
