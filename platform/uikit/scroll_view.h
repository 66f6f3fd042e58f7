#pragma once
// ScrollView: moves its content rect inside its viewport by dragging and the wheel, with
// elastic or clamped bounds and inertia after release, and keeps its scroll bars in step.
//
//   view->content = contentObject->GetComponent<RectTransform>();
//   view->setVerticalNormalizedPosition(0);   // the bottom of the content in view
//
// Main thread only; content, viewport and scroll bars are weak references.

#include "platform/engine/rect_transform.h"
#include "platform/uikit/base_behaviour.h"
#include "platform/uikit/pointer_handler.h"
#include "platform/uikit/scroll_bar.h"
#include "platform/uikit/ui_event.h"

namespace keel::uikit {

// Normalized positions: 0 shows the content's left (bottom) edge, 1 its right (top) edge; a
// content no larger than the viewport on an axis reports 0 there. The content is a child of the
// viewport (no viewport: the view's own rect). Movement runs in unscaled time in LateUpdate:
// elastic content springs back within about `elasticity` seconds, inertia keeps the release
// velocity and multiplies it by decelerationRate each second. onValueChanged runs in the frame
// the content moved, with the normalized position.
class ScrollView : public BaseBehaviour, public PointerHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    static void Reflect(engine::FieldTable<ScrollView>& t);

    engine::Handle<engine::RectTransform> content;
    engine::Handle<engine::RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;
    engine::Handle<ScrollBar> horizontalScrollbar;
    engine::Handle<ScrollBar> verticalScrollbar;
    EventList<engine::Vec2> onValueChanged;

    engine::Vec2 normalizedPosition() const;
    void setNormalizedPosition(engine::Vec2 p);
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float p);
    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float p);
    engine::Vec2 velocity() const { return m_velocity; }
    void setVelocity(engine::Vec2 v) { m_velocity = v; }
    void StopMovement() { m_velocity = {}; }
    bool dragging() const { return m_dragging; }

    uint32_t handledEvents() const override;
    void OnInitializeDrag(PointerEvent& e) override;
    void OnBeginDrag(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void OnEndDrag(PointerEvent& e) override;
    void OnScroll(PointerEvent& e) override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    struct Bounds {
        engine::Vec2 min, max;
        engine::Vec2 Size() const { return max - min; }
    };
    engine::RectTransform* View() const;
    Bounds ViewBounds() const;
    Bounds ContentBounds() const;  // in the viewport's local space
    // How far the content must move to be within bounds, given an extra move delta.
    engine::Vec2 OutOfBounds(engine::Vec2 delta) const;
    void MoveContentTo(engine::Vec2 anchored);
    void SetAxisNormalized(int axis, float p);
    float AxisNormalized(int axis) const;
    void SyncScrollbars();
    // Listens to the scroll bars now set (leaving earlier ones); true when they changed.
    bool HookScrollbars();
    void UnhookScrollbars();

    engine::Vec2 m_velocity;
    bool m_dragging = false;
    engine::Vec2 m_pointerStart;  // in the viewport's local space
    engine::Vec2 m_contentStart;
    engine::Vec2 m_prevPosition;     // the content's anchored position at the last LateUpdate
    Bounds m_prevBounds;             // and its bounds in the view
    engine::Vec2 m_prevViewSize;
    bool m_hasPrev = false;
    engine::Handle<ScrollBar> m_hookedH, m_hookedV;
    int m_hookH = 0, m_hookV = 0;
};

}  // namespace keel::uikit
