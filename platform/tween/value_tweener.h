#pragma once
// ValueTweener<T>: the tweener of Tweens::To, from the getter's value at the start to an end.
//
//   auto t = ValueTweener<float>::Make(get, set, 10.0f, 1.0f);
//
// Relative: the end is added to the start when the tween begins. Snapping rounds to whole
// numbers (integers always round). Incremental loops add the start-to-end change once per
// loop. Main thread only.

#include <memory>

#include "platform/engine/math.h"
#include "platform/tween/tweens.h"
#include "platform/tween/value_math.h"

namespace keel::tween {

template <class T>
class ValueTweener final : public Tweener {
public:
    static std::shared_ptr<ValueTweener> Make(Getter<T> getter, Setter<T> setter, T end,
                                              float duration) {
        std::shared_ptr<ValueTweener> t(new ValueTweener());
        t->m_getter = std::move(getter);
        t->m_setter = std::move(setter);
        t->m_endGiven = end;
        t->m_duration = duration > 0 ? duration : 0;
        return t;
    }

    T startValue() const { return m_start; }
    T endValue() const { return m_end; }

protected:
    void Begin() override {
        if (m_getter) m_start = m_getter();
        m_end = relative() ? Add(m_start, m_endGiven) : m_endGiven;
    }

    void RenderLoop(int loop, float u) override {
        if (!m_setter) return;
        float p = m_duration > 0 ? u / m_duration : 1;
        if (loopType() == LoopType::Yoyo && loop % 2 == 1) p = 1 - p;
        const float e = EaseAt(p);
        T from = m_start, to = m_end;
        if (loopType() == LoopType::Incremental && loop > 0) {
            from = Advanced(m_start, m_end, loop);
            to = Advanced(m_start, m_end, loop + 1);
        }
        if (e == 1 || e == 0) {
            m_setter(e == 1 ? to : from);  // the exact ends
            return;
        }
        const T value = Lerp(from, to, e);
        m_setter(snapping() ? Snap(value) : value);
    }

    void ReleaseCallables() override {
        Tween::ReleaseCallables();
        m_getter = nullptr;
        m_setter = nullptr;
    }

private:
    ValueTweener() = default;
    Getter<T> m_getter;
    Setter<T> m_setter;
    T m_endGiven{}, m_start{}, m_end{};
};

}  // namespace keel::tween
