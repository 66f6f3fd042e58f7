#pragma once
// ScrollBar: a handle of relative length size (0..1) moving along its track; value (0..1) is
// the handle's place, in numberOfSteps steps when that is 2 or more.
//
//   bar->setSize(0.25f);
//   bar->setValue(1);   // the handle at the far end of the direction; listeners run
//
// Main thread only; the handle is a weak reference.

#include "platform/engine/rect_transform.h"
#include "platform/uikit/selectable.h"
#include "platform/uikit/track.h"
#include "platform/uikit/ui_event.h"

namespace keel::uikit {

// Dragging the handle keeps the grip point under the pointer; pressing the track beside the
// handle moves the value by size toward the pointer. The track is the handle's parent rect. A
// scroll view drives its scroll bars and follows them.
class ScrollBar : public Selectable {
public:
    static void Reflect(engine::FieldTable<ScrollBar>& t);

    engine::Handle<engine::RectTransform> handleRect;
    AxisDirection direction = AxisDirection::LeftToRight;
    EventList<float> onValueChanged;

    float value() const;
    void setValue(float v);  // clamped (and stepped); notifies when it changed
    void SetValueWithoutNotify(float v);
    float size() const { return m_size; }
    void setSize(float s);  // clamped to 0..1
    int numberOfSteps() const { return m_steps; }
    void setNumberOfSteps(int n);  // below 2: continuous

    uint32_t handledEvents() const override;
    void OnPointerDown(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void Start() override;
    void Update() override;

private:
    void Set(float v, bool notify);
    void Place();
    engine::RectTransform* Track() const;

    float m_value = 0;
    float m_size = 0.2f;
    int m_steps = 0;
    float m_grip = -1;  // pointer fraction minus the handle's start while the handle is held
    float m_placedValue = -1, m_placedSize = -1;
};

}  // namespace keel::uikit
