#pragma once
// Slider: a value between minValue and maxValue set by pressing or dragging along its track; the
// fill rect spans the track up to the value and the handle rect sits at it.
//
//   slider->maxValue = 10; slider->wholeNumbers = true;
//   slider->setValue(3.4f);   // value() == 3, onValueChanged listeners get 3
//
// Main thread only; the rects are weak references.

#include "platform/engine/rect_transform.h"
#include "platform/uikit/selectable.h"
#include "platform/uikit/track.h"
#include "platform/uikit/ui_event.h"

namespace keel::uikit {

// Pressing the track moves the value under the pointer; pressing the handle keeps the grip
// point under the pointer while dragging. The track is the handle's parent rect (the fill's
// parent when there is no handle).
class Slider : public Selectable {
public:
    static void Reflect(engine::FieldTable<Slider>& t);

    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    engine::Handle<engine::RectTransform> fillRect;
    engine::Handle<engine::RectTransform> handleRect;
    AxisDirection direction = AxisDirection::LeftToRight;
    EventList<float> onValueChanged;

    // The value clamped to the range (and rounded for wholeNumbers) as the settings stand.
    float value() const;
    // Clamps, rounds, places the rects and notifies when the value changed.
    void setValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float f);

    uint32_t handledEvents() const override;
    void OnPointerDown(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void Start() override;
    void Update() override;

private:
    void Set(float v, bool notify);
    void Place();
    engine::RectTransform* Track() const;
    void FollowPointer(const PointerEvent& e);

    float m_value = 0;
    float m_grip = 0;  // pointer fraction minus handle fraction while the handle is held
    float m_placed = -1;  // the normalized value the rects were last placed at
};

}  // namespace keel::uikit
