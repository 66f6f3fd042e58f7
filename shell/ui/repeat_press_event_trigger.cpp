// RepeatPressEventTrigger: the hold countdown and the repeat ticks on the engine's scaled time.
#include "shell/ui/repeat_press_event_trigger.h"

#include "platform/engine/time.h"

namespace keel::shell::util {

// Counts m_Delay down in Update while the pointer is held, then invokes onLongPress at intervals.
// OnPointerDown starts a hold; release, exit and disabling end it, and all of them refill m_Delay
// so that the next press waits the full delay again.
void RepeatPressEventTrigger::Start() { m_Delay = delay; }

void RepeatPressEventTrigger::Update() {
    if (!isPointDown) return;
    m_Delay -= engine::Time::deltaTime();
    if (m_Delay > 0) return;
    const auto now = static_cast<float>(engine::Time::time());
    // Once m_Delay is used up, only this test paces the firing. lastInvokeTime is kept across
    // releases, so the interval also separates the last firing of one hold from the first of the
    // next.
    if (now - lastInvokeTime > interval) {
        onLongPress.Invoke();
        lastInvokeTime = now;
    }
}

void RepeatPressEventTrigger::OnDisable() {
    // Without this, a component disabled during a press could come back still counting as held.
    isPointDown = false;
    m_Delay = delay;
}

void RepeatPressEventTrigger::OnPointerDown(uikit::PointerEvent& /*event*/) {
    isPointDown = true;
    m_Delay = delay;
}

void RepeatPressEventTrigger::OnPointerUp(uikit::PointerEvent& /*event*/) {
    isPointDown = false;
    m_Delay = delay;
}

// Sliding off the control ends the hold; sliding back does not resume it, since only a new pointer
// down sets isPointDown.
void RepeatPressEventTrigger::OnPointerExit(uikit::PointerEvent& /*event*/) {
    isPointDown = false;
    m_Delay = delay;
}

uint32_t RepeatPressEventTrigger::handledEvents() const {
    using K = uikit::PointerEventKind;
    return uikit::EventBits({K::Down, K::Up, K::Exit});
}

void RepeatPressEventTrigger::Reflect(engine::FieldTable<RepeatPressEventTrigger>& t) {
    constexpr uint32_t AUTHORED = engine::Save | engine::Clone | engine::Dump | engine::Script;
    t.Field("interval", &RepeatPressEventTrigger::interval, AUTHORED);
    t.Field("delay", &RepeatPressEventTrigger::delay, AUTHORED);
    // Run-time state: unlike the two settings above, these fields carry no Save or Clone flag.
    t.Field("isPointDown", &RepeatPressEventTrigger::isPointDown, engine::Dump | engine::Script);
    t.Field("lastInvokeTime", &RepeatPressEventTrigger::lastInvokeTime,
            engine::Dump | engine::Script);
    t.Field("m_Delay", &RepeatPressEventTrigger::m_Delay, engine::Dump | engine::Script);
}

}  // namespace keel::shell::util
