// Slider: value range, rect placement and pointer control.
#include "platform/uikit/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/uikit/rect_layout.h"

namespace keel::uikit {

// Keeps a number within a range, places the fill and handle rects by it and lets the pointer drive
// it. Both value setters end in Set, which stores the limited value, moves the rects and, if
// asked, notifies. Presses and drags become a fraction of the track and take the notifying route
// through setNormalizedValue.
void Slider::Reflect(engine::FieldTable<Slider>& t) {
    using engine::Clone;
    using engine::Dump;
    using engine::Save;
    using engine::Script;
    t.Base<Selectable>();
    t.Field("fillRect", &Slider::fillRect, Save | Clone | Dump | Script);
    t.Field("handleRect", &Slider::handleRect, Save | Clone | Dump | Script);
    ReflectDirection(t, &Slider::direction);
    t.Field("minValue", &Slider::minValue, Save | Clone | Dump | Script);
    t.Field("maxValue", &Slider::maxValue, Save | Clone | Dump | Script);
    t.Field("wholeNumbers", &Slider::wholeNumbers, Save | Clone | Dump | Script);
    // Layouts and clones set the value silently; scripts' value notifies (the binding's own).
    t.Property("value", &Slider::value, &Slider::SetValueWithoutNotify, Save | Clone | Dump);
}

float Slider::value() const {
    // std::clamp needs its low bound first, so min and max order the ends of a reversed range.
    // Reading leaves m_value alone: a stored 8 reads as 5 under maxValue 5, and as 8 again once
    // the range widens, unless Set ran in between.
    float v = std::clamp(m_value, std::min(minValue, maxValue), std::max(minValue, maxValue));
    return wholeNumbers ? std::round(v) : v;
}

void Slider::setValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::Set(float v, bool notify) {
    const float before = value();
    m_value = v;
    // value() works from m_value, so the raw number is stored first and then replaced by its
    // limited form. With wholeNumbers, going from 3 to 3.4 gives 3 again and notifies nobody.
    m_value = value();
    Place();
    if (notify && m_value != before) onValueChanged.Invoke(m_value);
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A reversed one works: from 10 to 0, the value 7 gives
    // (7 - 10) / (0 - 10) = 0.3.
    if (minValue == maxValue) return 0;
    return (value() - minValue) / (maxValue - minValue);
}

void Slider::setNormalizedValue(float f) {
    // The fraction can fall outside 0 to 1 when the pointer leaves the track or the grip is
    // subtracted, hence the clamp.
    setValue(minValue + std::clamp(f, 0.0f, 1.0f) * (maxValue - minValue));
}

void Slider::Place() {
    const float f = normalizedValue();
    m_placed = f;
    if (engine::RectTransform* fill = fillRect.Get()) PlaceAlong(*fill, direction, 0, f);
    if (engine::RectTransform* handle = handleRect.Get()) PlaceAlong(*handle, direction, f, f);
}

engine::RectTransform* Slider::Track() const {
    engine::RectTransform* part = handleRect.Get() ? handleRect.Get() : fillRect.Get();
    if (!part || !part->parent()) return nullptr;
    return dynamic_cast<engine::RectTransform*>(part->parent());
}

uint32_t Slider::handledEvents() const {
    return Selectable::handledEvents() |
           EventBits({PointerEventKind::BeginDrag, PointerEventKind::Drag});
}

void Slider::OnPointerDown(PointerEvent& e) {
    Selectable::OnPointerDown(e);
    if (e.button != 0 || !IsInteractable()) return;
    m_grip = 0;
    engine::RectTransform* handle = handleRect.Get();
    engine::Vec2 local;
    if (handle && ScreenToLocalInRect(*handle, e.position, e.pressEventCamera.Get(), &local)) {
        const engine::Rect r = handle->rect();
        const bool onHandle = local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y &&
                              local.y <= r.y + r.height;
        engine::RectTransform* track = Track();
        float f = 0;
        if (onHandle && track &&
            PointerFraction(*track, e.position, e.pressEventCamera.Get(), direction, &f)) {
            // Pressing the handle leaves the value as it is. With the handle at 0.5 and the
            // pointer at 0.53 the grip is 0.03, so dragging to 0.63 sets 0.6 instead of making the
            // handle jump.
            m_grip = f - normalizedValue();
            return;
        }
    }
    FollowPointer(e);
}

void Slider::OnDrag(PointerEvent& e) {
    if (e.button != 0 || !IsInteractable()) return;
    FollowPointer(e);
}

void Slider::FollowPointer(const PointerEvent& e) {
    engine::RectTransform* track = Track();
    float f = 0;
    if (track && PointerFraction(*track, e.position, e.pressEventCamera.Get(), direction, &f))
        setNormalizedValue(f - m_grip);
}

void Slider::Start() { Place(); }

void Slider::Update() {
    Selectable::Update();
    // The range fields are plain members with no setter, so edits are noticed here: value 5 moves
    // from 0.5 to 0.25 when maxValue goes from 10 to 20.
    if (normalizedValue() != m_placed) Place();
}

}  // namespace keel::uikit
