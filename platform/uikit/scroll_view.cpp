// ScrollView: content movement, bounds, inertia, wheel, normalized position and scroll bars.
#include "platform/uikit/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/uikit/rect_layout.h"

namespace keel::uikit {

using engine::Vec2;
using engine::Vec3;

namespace {

// Scrolls a content rectangle under a view by changing its anchored position, and keeps up to two
// scroll bars in step. Drags and wheel turns move the content at once; LateUpdate springs or
// coasts it while no drag is on, and measures the speed of a drag for inertia to continue with.
// Bounds are taken in the view's local space, and OutOfBounds gives the shift that would bring the
// content back inside. LateUpdate also compares the bounds with the previous frame's to decide
// when to refresh the bars and notify listeners, whoever moved the content.
float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// How far a drag past the edge moves the content: less and less the further it goes, never
// more than the view's size.
float RubberDelta(float overStretch, float viewSize) {
    if (viewSize <= 0) return 0;
    // Pulling 100 past the edge of a view of 100 gives k = 1 - 1 / 1.55, so the content moves
    // about 35.5; k nears 1 only for very long pulls.
    const float k = 1 - 1 / (std::fabs(overStretch) * 0.55f / viewSize + 1);
    return std::copysign(k * viewSize, overStretch);
}

// A critically damped spring from current toward target reaching it in about smoothTime;
// velocity is carried between calls.
float SpringToward(float current, float target, float& velocity, float smoothTime, float dt) {
    // Keeps omega finite when the time is zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    // Approximates e^-x without calling exp: at x = 1 it is 1 / 2.715, about 0.368.
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // Both tests agree exactly when the result has passed the target, from either side; a target
    // above the start with a result above the target is one such case.
    if ((target - current > 0) == (result > target)) {  // no overshoot
        result = target;
        velocity = 0;
    }
    return result;
}

// Below this the spring has settled and the content snaps into bounds.
constexpr float SETTLED = 0.01f;
// Below this speed (units per second) inertia stops.
constexpr float MIN_SPEED = 1;

}  // namespace

void ScrollView::Reflect(engine::FieldTable<ScrollView>& t) {
    using engine::Clone;
    using engine::Dump;
    using engine::Save;
    using engine::Script;
    constexpr uint32_t ALL = Save | Clone | Dump | Script;
    t.Field("content", &ScrollView::content, ALL);
    t.Field("viewport", &ScrollView::viewport, ALL);
    t.Field("horizontal", &ScrollView::horizontal, ALL);
    t.Field("vertical", &ScrollView::vertical, ALL);
    t.Enum("movementType", &ScrollView::movementType,
           {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}}, ALL);
    t.Field("elasticity", &ScrollView::elasticity, ALL);
    t.Field("inertia", &ScrollView::inertia, ALL);
    t.Field("decelerationRate", &ScrollView::decelerationRate, ALL);
    t.Field("scrollSensitivity", &ScrollView::scrollSensitivity, ALL);
    t.Field("horizontalScrollbar", &ScrollView::horizontalScrollbar, ALL);
    t.Field("verticalScrollbar", &ScrollView::verticalScrollbar, ALL);
}

engine::RectTransform* ScrollView::View() const {
    // An assigned viewport wins; otherwise the view is this object's own rectangle, or null if it
    // has no rect transform.
    if (engine::RectTransform* v = viewport.Get()) return v;
    return dynamic_cast<engine::RectTransform*>(transform());
}

ScrollView::Bounds ScrollView::ViewBounds() const {
    engine::RectTransform* view = View();
    if (!view) return {};
    const engine::Rect r = view->rect();
    return {r.Min(), r.Max()};
}

ScrollView::Bounds ScrollView::ContentBounds() const {
    engine::RectTransform* view = View();
    engine::RectTransform* c = content.Get();
    if (!view || !c) return {};
    const engine::Rect r = c->rect();
    // Starts inside out, so the first corner sets both min and max.
    Bounds b{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
    for (Vec2 corner : {r.Min(), r.Max(), Vec2{r.x, r.y + r.height}, Vec2{r.x + r.width, r.y}}) {
        // Goes through world space, so scale and rotation between content and view count; with
        // rotation any of the four corners can be the outermost.
        const Vec3 p = view->InverseTransformPoint(c->TransformPoint({corner.x, corner.y, 0}));
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    // A content smaller than the view counts as view-sized, placed by its pivot: a list
    // pivoted at its top is in bounds when its top edge meets the view's.
    const Bounds v = ViewBounds();
    for (int axis = 0; axis < 2; ++axis) {
        const float excess = At(v.Size(), axis) - At(b.Size(), axis);
        if (excess <= 0) continue;
        const float pivot = axis == 0 ? c->pivot().x : c->pivot().y;
        // For a view 300 tall and a content 100 tall with pivot y 1, the excess is 200: min drops
        // by 200 and max, set to min + 300, stays at the content's real top edge.
        At(b.min, axis) -= excess * pivot;
        At(b.max, axis) = At(b.min, axis) + At(v.Size(), axis);
    }
    return b;
}

Vec2 ScrollView::OutOfBounds(Vec2 delta) const {
    Vec2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    const Bounds v = ViewBounds(), c = ContentBounds();
    for (int axis = 0; axis < 2; ++axis) {
        // A locked axis reports no offset, so neither the spring nor the clamp acts on it.
        if (!(axis == 0 ? horizontal : vertical)) continue;
        const float lo = At(c.min, axis) + At(delta, axis);
        const float hi = At(c.max, axis) + At(delta, axis);
        // delta is a move not yet made. View 0..100, content 0..250 and delta 20 put lo at 20, so
        // the offset is -20. As the content counts as at least view-sized, a gap can open at one
        // end only.
        if (lo > At(v.min, axis))
            At(offset, axis) = At(v.min, axis) - lo;
        else if (hi < At(v.max, axis))
            At(offset, axis) = At(v.max, axis) - hi;
    }
    return offset;
}

void ScrollView::MoveContentTo(Vec2 anchored) {
    engine::RectTransform* c = content.Get();
    if (!c) return;
    const Vec2 now = c->anchoredPosition();
    if (!horizontal) anchored.x = now.x;
    if (!vertical) anchored.y = now.y;
    if (anchored == now) return;
    c->setAnchoredPosition(anchored);
}

float ScrollView::AxisNormalized(int axis) const {
    const Bounds v = ViewBounds(), c = ContentBounds();
    const float hidden = At(c.Size(), axis) - At(v.Size(), axis);
    // Nothing is hidden, so there is no range to divide by.
    if (hidden <= 0) return 0;
    // 0 when the left or bottom edges meet, 1 when the right or top ones do. View 0..100 and
    // content -50..200 hide 150, giving 50 / 150, about 0.33.
    return (At(v.min, axis) - At(c.min, axis)) / hidden;
}

void ScrollView::SetAxisNormalized(int axis, float p) {
    engine::RectTransform* c = content.Get();
    if (!c) return;
    const Bounds v = ViewBounds(), b = ContentBounds();
    const float hidden = At(b.Size(), axis) - At(v.Size(), axis);
    // The inverse of AxisNormalized: with 150 hidden, p = 0.5 puts the content's min edge 75
    // before the view's. p is not clamped, so values outside 0..1 move past the edges.
    const float wantMin = At(v.min, axis) - p * hidden;
    Vec2 pos = c->anchoredPosition();
    // A distance in the view's space is added straight to the anchored position, which relies on
    // the content's parent sharing the view's scale and rotation. Unlike MoveContentTo, this also
    // moves an axis that is switched off for scrolling.
    At(pos, axis) += wantMin - At(b.min, axis);
    if (pos != c->anchoredPosition()) c->setAnchoredPosition(pos);
}

Vec2 ScrollView::normalizedPosition() const { return {AxisNormalized(0), AxisNormalized(1)}; }
void ScrollView::setNormalizedPosition(Vec2 p) {
    SetAxisNormalized(0, p.x);
    SetAxisNormalized(1, p.y);
}
float ScrollView::horizontalNormalizedPosition() const { return AxisNormalized(0); }
void ScrollView::setHorizontalNormalizedPosition(float p) { SetAxisNormalized(0, p); }
float ScrollView::verticalNormalizedPosition() const { return AxisNormalized(1); }
void ScrollView::setVerticalNormalizedPosition(float p) { SetAxisNormalized(1, p); }

uint32_t ScrollView::handledEvents() const {
    using K = PointerEventKind;
    return EventBits({K::InitializeDrag, K::BeginDrag, K::Drag, K::EndDrag, K::Scroll});
}

void ScrollView::OnInitializeDrag(PointerEvent& e) {
    if (e.button == 0) StopMovement();
}

void ScrollView::OnBeginDrag(PointerEvent& e) {
    engine::RectTransform* view = View();
    engine::RectTransform* c = content.Get();
    if (e.button != 0 || !isActiveAndEnabled() || !view || !c) return;
    // From the press on, so the content stays under the finger past the drag threshold.
    if (!ScreenToLocalInRect(*view, e.pressPosition, e.pressEventCamera.Get(), &m_pointerStart))
        return;
    // Together with m_pointerStart this is the fixed reference for the whole drag.
    m_contentStart = c->anchoredPosition();
    m_dragging = true;
}

void ScrollView::OnDrag(PointerEvent& e) {
    engine::RectTransform* view = View();
    engine::RectTransform* c = content.Get();
    Vec2 local;
    if (!m_dragging || e.button != 0 || !view || !c ||
        !ScreenToLocalInRect(*view, e.position, e.pressEventCamera.Get(), &local))
        return;
    // Worked out from the start of the drag rather than added up event by event, so rounding and
    // edge corrections do not pile up and the content returns when the pointer does.
    Vec2 pos = m_contentStart + (local - m_pointerStart);
    const Vec2 offset = OutOfBounds(pos - c->anchoredPosition());
    // This puts the content exactly on the edge; an elastic view then lets part of the pull back
    // in. Dragged 100 past the edge of a view of 100, offset is -100, and subtracting
    // RubberDelta's -35.5 leaves the content 35.5 past it.
    pos = pos + offset;
    if (movementType == MovementType::Elastic) {
        const Vec2 viewSize = ViewBounds().Size();
        for (int axis = 0; axis < 2; ++axis)
            if (At(offset, axis) != 0)
                At(pos, axis) -= RubberDelta(At(offset, axis), At(viewSize, axis));
    }
    MoveContentTo(pos);
}

void ScrollView::OnEndDrag(PointerEvent& e) {
    if (e.button == 0) m_dragging = false;
}

void ScrollView::OnScroll(PointerEvent& e) {
    engine::RectTransform* c = content.Get();
    if (!c || !isActiveAndEnabled()) return;
    Vec2 delta = e.scrollDelta;
    // A one-axis view takes the wheel's larger turn; wheel down shows what lies further right.
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    } else if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = -delta.y;
        delta.y = 0;
    }
    // The content moves against the delta: a delta.y of -1 raises it by scrollSensitivity and
    // brings lower rows into view.
    Vec2 pos = c->anchoredPosition() - delta * scrollSensitivity;
    // An elastic view may be wheeled past its edge here; the spring in LateUpdate brings it back.
    if (movementType == MovementType::Clamped) pos = pos + OutOfBounds(pos - c->anchoredPosition());
    MoveContentTo(pos);
}

void ScrollView::OnEnable() {
    if (HookScrollbars()) SyncScrollbars();
}

void ScrollView::OnDisable() {
    UnhookScrollbars();
    m_dragging = false;
    m_velocity = {};
}

bool ScrollView::HookScrollbars() {
    // The listeners hold a handle instead of this, so a bar that outlives the view finds null and
    // does nothing.
    const engine::Handle<ScrollView> self(this);
    const bool changed = !(m_hookedH == horizontalScrollbar) || !(m_hookedV == verticalScrollbar);
    // Compared on every call, so a bar assigned at run time is picked up by the next LateUpdate.
    // The old bar's listener goes first, or it would keep moving this content.
    if (!(m_hookedH == horizontalScrollbar)) {
        if (ScrollBar* old = m_hookedH.Get()) old->onValueChanged.RemoveListener(m_hookH);
        m_hookedH = horizontalScrollbar;
        if (ScrollBar* bar = m_hookedH.Get())
            m_hookH = bar->onValueChanged.AddListener([self](float v) {
                if (ScrollView* s = self.Get()) s->SetAxisNormalized(0, v);
            });
    }
    if (!(m_hookedV == verticalScrollbar)) {
        if (ScrollBar* old = m_hookedV.Get()) old->onValueChanged.RemoveListener(m_hookV);
        m_hookedV = verticalScrollbar;
        if (ScrollBar* bar = m_hookedV.Get())
            m_hookV = bar->onValueChanged.AddListener([self](float v) {
                if (ScrollView* s = self.Get()) s->SetAxisNormalized(1, v);
            });
    }
    return changed;
}

void ScrollView::UnhookScrollbars() {
    if (ScrollBar* bar = m_hookedH.Get()) bar->onValueChanged.RemoveListener(m_hookH);
    if (ScrollBar* bar = m_hookedV.Get()) bar->onValueChanged.RemoveListener(m_hookV);
    // Clearing the handles makes HookScrollbars see a difference and attach again when the view is
    // next enabled.
    m_hookedH.Reset();
    m_hookedV.Reset();
}

void ScrollView::SyncScrollbars() {
    const Bounds v = ViewBounds(), c = ContentBounds();
    const Vec2 pos = normalizedPosition();
    auto sync = [](ScrollBar* bar, float view, float contentSize, float value) {
        if (!bar) return;
        // The handle shows the visible share: a view of 100 over a content of 250 gives 0.4.
        bar->setSize(contentSize > 0 ? std::clamp(view / contentSize, 0.0f, 1.0f) : 1);
        // Silent on purpose: a notification would run the listener from HookScrollbars and move
        // the content again.
        bar->SetValueWithoutNotify(value);
    };
    sync(horizontalScrollbar.Get(), v.Size().x, c.Size().x, pos.x);
    sync(verticalScrollbar.Get(), v.Size().y, c.Size().y, pos.y);
}

void ScrollView::LateUpdate() {
    engine::RectTransform* c = content.Get();
    if (!c) return;
    const bool newBars = HookScrollbars();
    const float dt = engine::Time::unscaledDeltaTime();
    Vec2 pos = c->anchoredPosition();
    const Vec2 offset = OutOfBounds({});
    // An offset alone is enough to enter, so content left outside by a resize settles even when it
    // has no speed.
    if (!m_dragging && dt > 0 && (offset != Vec2{} || m_velocity != Vec2{})) {
        for (int axis = 0; axis < 2; ++axis) {
            float& speed = At(m_velocity, axis);
            if (!(axis == 0 ? horizontal : vertical)) {
                speed = 0;
                continue;
            }
            const float off = At(offset, axis);
            if (movementType == MovementType::Elastic && off != 0) {
                float& p = At(pos, axis);
                if (std::fabs(off) < SETTLED) {
                    p += off;
                    speed = 0;
                } else {
                    // The spring shares m_velocity with inertia, so a throw that crosses the edge
                    // carries its speed into the spring; elasticity is the smoothing time.
                    p = SpringToward(p, p + off, speed, elasticity, dt);
                }
                if (std::fabs(speed) < MIN_SPEED) speed = 0;
            } else if (inertia) {
                // decelerationRate is the share of speed left after one second, whatever the frame
                // rate: at 0.25, two frames of 0.5 s each halve the speed.
                speed *= std::pow(decelerationRate, dt);
                if (std::fabs(speed) < MIN_SPEED) speed = 0;
                At(pos, axis) += speed * dt;
            } else {
                speed = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // Checked again at the new position, as the offset above describes the content before
            // this frame's move.
            const Vec2 clamp = OutOfBounds(pos - c->anchoredPosition());
            pos = pos + clamp;
            // Coasting into an edge stops there.
            if (clamp.x != 0) m_velocity.x = 0;
            if (clamp.y != 0) m_velocity.y = 0;
        }
        MoveContentTo(pos);
    }
    if (m_dragging && inertia && dt > 0 && m_hasPrev) {
        // Measures the content rather than the pointer, so resistance at the edge lowers the speed
        // as well.
        const Vec2 moved = (c->anchoredPosition() - m_prevPosition) * (1 / dt);
        // Blends toward the newest speed: a frame of 0.02 s takes a fifth of the difference,
        // frames of 0.1 s or more take it whole. Holding still before release therefore lets the
        // speed fade.
        const float k = std::min(1.0f, dt * 10);
        m_velocity = m_velocity + (moved - m_velocity) * k;
    }
    const Bounds now = ContentBounds();
    // The first frame has nothing to compare with; it fills the bars but does not notify.
    const bool moved = m_hasPrev && (!(now.min == m_prevBounds.min) ||
                                     !(now.max == m_prevBounds.max) ||
                                     !(ViewBounds().Size() == m_prevViewSize));
    if (moved || newBars || !m_hasPrev) SyncScrollbars();
    if (moved) onValueChanged.Invoke(normalizedPosition());
    // Stores the bounds measured before the listeners ran, so content they move is noticed next
    // frame. The position below is read after them, so their move does not count as drag speed.
    m_prevBounds = now;
    m_prevViewSize = ViewBounds().Size();
    m_prevPosition = c->anchoredPosition();
    m_hasPrev = true;
}

}  // namespace keel::uikit
