// Sequences: child tweens and callbacks placed on one timeline.
#include <algorithm>

#include "platform/engine/log.h"
#include "platform/tween/tween.h"
#include "platform/tween/tween_driver.h"

namespace keel::tween {

// Plays child tweens and callbacks from a list sorted by start time. The building methods take a
// child away from the driver and place it, stretching the duration to fit. When the timeline steps
// the sequence, RenderLoop turns loop time into a position and SeekTo moves each child there,
// firing the callbacks passed on the way. Building is refused while the sequence is busy, because
// SeekTo holds references into the list.
SequenceRef Sequence::Make() {
    SequenceRef s(new Sequence());
    // With a linear ease, sequence time and child time run at the same rate, whatever the default
    // ease is.
    s->SetEase(Ease::Linear);
    // Makes SetElapsed render the end of each loop a long step crosses, so no callback or child
    // end is missed.
    s->m_rendersLoopEnds = true;
    return s;
}

bool Sequence::Adopt(const TweenRef& tween) {
    if (!tween || tween.get() == this || tween->m_inSequence || !tween->IsActive()) {
        engine::Log::Warning("Sequence: a tween that is missing, killed, or already in a sequence was not added");
        return false;
    }
    if (!IsActive()) {
        engine::Log::Warning("Sequence: cannot add to a sequence that was killed");
        return false;
    }
    if (m_busy > 0) {
        engine::Log::Warning("Sequence: cannot add while the sequence is running its own step");
        return false;
    }
    // Set before Place measures the child, because LoopCount then counts an endless child as one
    // loop. It also turns off the child's own play controls.
    tween->m_inSequence = true;
    tween->m_paused = false;
    if (TweenDriver* driver = TweenDriver::current()) driver->Remove(tween.get());
    return true;
}

void Sequence::Place(float at, TweenRef tween, TweenCallback call) {
    Item item{std::max(at, 0.0f), std::move(tween), std::move(call)};
    // upper_bound puts an item after those with the same start, so equal times keep the order in
    // which they were added.
    auto pos = std::upper_bound(m_items.begin(), m_items.end(), item.at,
                                [](float t, const Item& i) { return t < i.at; });
    m_duration = std::max(m_duration, ItemEnd(item));
    m_items.insert(pos, std::move(item));
}

float Sequence::ItemEnd(const Item& item) const {
    return item.tween ? item.at + item.tween->Span() : item.at;
}

Sequence& Sequence::Append(TweenRef tween) {
    if (!Adopt(tween)) return *this;
    // Remembered for Join. After a 1 s tween and a 0.5 s interval, an appended 2 s tween starts at
    // 1.5 and ends at 3.5, and a joined one also starts at 1.5.
    m_lastStart = m_duration;
    Place(m_duration, std::move(tween), nullptr);
    return *this;
}

Sequence& Sequence::Join(TweenRef tween) {
    if (!Adopt(tween)) return *this;
    Place(m_lastStart, std::move(tween), nullptr);
    return *this;
}

Sequence& Sequence::Insert(float at, TweenRef tween) {
    if (!Adopt(tween)) return *this;
    m_lastStart = std::max(at, 0.0f);
    Place(at, std::move(tween), nullptr);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (m_busy == 0) m_duration += std::max(seconds, 0.0f);
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    seconds = std::max(seconds, 0.0f);
    if (m_busy > 0) return *this;
    // Shifting all items by the same amount keeps the list sorted.
    for (Item& item : m_items) item.at += seconds;
    m_lastStart += seconds;
    m_duration += seconds;
    return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback callback) {
    return InsertCallback(m_duration, std::move(callback));
}

Sequence& Sequence::InsertCallback(float at, TweenCallback callback) {
    if (m_busy == 0 && callback) Place(at, nullptr, std::move(callback));
    return *this;
}

void Sequence::Begin() {
    // Before any item's time, so a callback placed at 0 fires on the first step.
    m_prevTime = -1;
    m_lastLoop = -1;
    // Children may have changed their delay or loops since they were placed.
    for (const Item& item : m_items) m_duration = std::max(m_duration, ItemEnd(item));
}

void Sequence::RenderLoop(int loop, float u) {
    float p = m_duration > 0 ? u / m_duration : 1;
    const bool yoyo = loopType() == LoopType::Yoyo;
    if (yoyo && loop % 2 == 1) p = 1 - p;
    const float s = EaseAt(p) * m_duration;
    if (loop != m_lastLoop) {
        if (m_lastLoop >= 0 && !yoyo) {
            // A new pass: every child back to its start, then forward again from 0.
            SeekTo(0, false);
            m_prevTime = -1;
        }
        m_lastLoop = loop;
    }
    // During Restart the sequence moves back without firing callbacks.
    SeekTo(s, !m_rewinding);
}

void Sequence::SeekTo(float s, bool runCallbacks) {
    const float prev = m_prevTime;
    const size_t n = m_items.size();
    if (s >= prev) {
        // Forward: children by start time, so a later tween of the same value reads the end
        // of the earlier one.
        for (size_t i = 0; i < n && IsActive(); ++i) {
            Item& item = m_items[i];
            if (item.at > s) break;
            if (!item.tween) {
                // Moving forward, a callback fires when prev < at <= s. From 1 to 2, one at 1
                // stays quiet and one at 2 fires, so meeting steps do not fire it twice.
                if (runCallbacks && prev < item.at) CallBack(item.call);
                continue;
            }
            // A child that ended before the last position already shows its end.
            if (!item.tween->IsActive() || ItemEnd(item) < prev) continue;
            item.tween->SeekFromParent(std::min(s - item.at, item.tween->Span()));
        }
    } else {
        // Going back in reverse order lets the earliest of several tweens on one value write last,
        // which restores the true start.
        for (size_t i = n; i-- > 0 && IsActive();) {
            Item& item = m_items[i];
            if (item.at > prev) continue;
            if (!item.tween) {
                // The backward range is s <= at < prev: from 2 to 1, a callback at 1 fires and one
                // at 2 does not.
                if (runCallbacks && item.at >= s && item.at < prev) CallBack(item.call);
                continue;
            }
            if (!item.tween->IsActive() || ItemEnd(item) < s) continue;
            item.tween->SeekFromParent(std::clamp(s - item.at, 0.0f, item.tween->Span()));
        }
    }
    m_prevTime = s;
}

void Sequence::ReleaseCallables() {
    Tween::ReleaseCallables();
    // The children end with their sequence.
    std::vector<Item> items = std::move(m_items);
    m_items.clear();
    for (Item& item : items) {
        if (item.tween) item.tween->Die();
    }
}

}  // namespace keel::tween
