// ScrollBar: stepped value, handle placement and pointer control.
#include "platform/uikit/scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/rect_layout.h"

namespace keel::uikit {

// Maps a value to the handle's span on its track, and pointer positions back to a value. Value
// changes go through Set, which normalizes the value, places the handle and, when asked, notifies.
// OnPointerDown either grips the handle or pages the value; OnDrag acts only while a grip is held.
void ScrollBar::Reflect(engine::FieldTable<ScrollBar>& t) {
    using engine::Clone;
    using engine::Dump;
    using engine::Save;
    using engine::Script;
    t.Base<Selectable>();
    t.Field("handleRect", &ScrollBar::handleRect, Save | Clone | Dump | Script);
    ReflectDirection(t, &ScrollBar::direction);
    t.Property("size", &ScrollBar::size, &ScrollBar::setSize, Save | Clone | Dump | Script);
    t.Property("numberOfSteps", &ScrollBar::numberOfSteps, &ScrollBar::setNumberOfSteps,
               Save | Clone | Dump | Script);
    // Layouts and clones set the value silently; scripts' value notifies (the binding's own).
    t.Property("value", &ScrollBar::value, &ScrollBar::SetValueWithoutNotify, Save | Clone | Dump);
}

float ScrollBar::value() const {
    const float v = std::clamp(m_value, 0.0f, 1.0f);
    // Fewer than two steps means continuous, and a single step would divide by zero below. With 5
    // steps, 0.3 becomes round(1.2) / 4 = 0.25.
    if (m_steps < 2) return v;
    return std::round(v * static_cast<float>(m_steps - 1)) / static_cast<float>(m_steps - 1);
}

void ScrollBar::setValue(float v) { Set(v, true); }
void ScrollBar::SetValueWithoutNotify(float v) { Set(v, false); }

void ScrollBar::Set(float v, bool notify) {
    const float before = value();
    m_value = v;
    // value() works from m_value, so the raw number is stored first and then replaced by its
    // clamped, stepped form.
    m_value = value();
    Place();
    if (notify && m_value != before) onValueChanged.Invoke(m_value);
}

void ScrollBar::setSize(float s) {
    m_size = std::clamp(s, 0.0f, 1.0f);
    Place();
}

void ScrollBar::setNumberOfSteps(int n) {
    m_steps = n;
    Set(m_value, true);
}

void ScrollBar::Place() {
    m_placedValue = value();
    m_placedSize = m_size;
    // The handle travels over the part of the track it does not cover: size 0.2 and value 0.5 span
    // 0.4 to 0.6, value 1 spans 0.8 to 1.
    const float lo = m_placedValue * (1 - m_size);
    if (engine::RectTransform* handle = handleRect.Get())
        PlaceAlong(*handle, direction, lo, lo + m_size);
}

engine::RectTransform* ScrollBar::Track() const {
    engine::RectTransform* handle = handleRect.Get();
    if (!handle || !handle->parent()) return nullptr;
    return dynamic_cast<engine::RectTransform*>(handle->parent());
}

uint32_t ScrollBar::handledEvents() const {
    return Selectable::handledEvents() |
           EventBits({PointerEventKind::BeginDrag, PointerEventKind::Drag});
}

void ScrollBar::OnPointerDown(PointerEvent& e) {
    Selectable::OnPointerDown(e);
    // Negative means no grip, so a drag that starts beside the handle, or after a refused press,
    // leaves the value alone.
    m_grip = -1;
    engine::RectTransform* track = Track();
    float f = 0;
    if (e.button != 0 || !IsInteractable() || !track ||
        !PointerFraction(*track, e.position, e.pressEventCamera.Get(), direction, &f))
        return;
    const float lo = value() * (1 - m_size);
    if (f >= lo && f <= lo + m_size) {
        m_grip = f - lo;  // holding the handle
    } else {
        setValue(value() + (f < lo ? -m_size : m_size));  // page toward the pointer
    }
}

void ScrollBar::OnDrag(PointerEvent& e) {
    engine::RectTransform* track = Track();
    float f = 0;
    if (m_grip < 0 || e.button != 0 || !IsInteractable() || !track ||
        !PointerFraction(*track, e.position, e.pressEventCamera.Get(), direction, &f))
        return;
    // Inverts the start computed in Place. With size 0.2 and a grip of 0.05, a pointer at 0.65
    // gives 0.6 / 0.8 = 0.75. A handle filling the track has no travel, so the value is 0 instead
    // of a division by zero.
    setValue(m_size < 1 ? (f - m_grip) / (1 - m_size) : 0);
}

void ScrollBar::Start() { Place(); }

void ScrollBar::Update() {
    Selectable::Update();
    if (value() != m_placedValue || m_size != m_placedSize) Place();
}

}  // namespace keel::uikit
