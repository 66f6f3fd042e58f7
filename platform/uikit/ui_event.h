#pragma once
// EventList<A...>: a list of listeners that a control invokes together (a button's click, a
// toggle's change), with ids to remove one listener again.
//
//   EventList<bool> onValueChanged;
//   int id = onValueChanged.AddListener([](bool on) { ... });
//   onValueChanged.Invoke(true);
//   onValueChanged.RemoveListener(id);
//
// Invoke calls the listeners present when it starts, in the order they were added; a listener
// may add or remove listeners (also itself) meanwhile, which counts from the next Invoke. An
// exception thrown by a listener ends the Invoke there and propagates to its caller (the event
// system logs it), so the listeners after it miss that one event. Main thread only; the list
// owns its listeners.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace keel::uikit {

template <class... A>
class EventList {
public:
    using Listener = std::function<void(A...)>;

    // Returns an id for RemoveListener (never 0). An empty function is not added: returns 0.
    int AddListener(Listener fn) {
        if (!fn) return 0;
        m_listeners.push_back({++m_lastId, std::make_shared<Listener>(std::move(fn))});
        return m_lastId;
    }
    void RemoveListener(int id) {
        std::erase_if(m_listeners, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { m_listeners.clear(); }
    void Invoke(A... a) {
        if (m_listeners.empty()) return;
        std::vector<Entry> snapshot = m_listeners;
        for (const Entry& e : snapshot) (*e.fn)(a...);
    }
    int listenerCount() const { return static_cast<int>(m_listeners.size()); }

private:
    struct Entry {
        int id;
        std::shared_ptr<Listener> fn;  // shared with running snapshots
    };
    std::vector<Entry> m_listeners;
    int m_lastId = 0;
};

}  // namespace keel::uikit
