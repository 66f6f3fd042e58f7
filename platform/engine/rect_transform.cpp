// RectTransform: the rectangle and local position derived from anchors, pivot and size.
#include "platform/engine/rect_transform.h"

#include "platform/engine/game_object.h"

namespace keel::engine {

Vec2 RectTransform::ParentSize() const {
    auto* p = dynamic_cast<RectTransform*>(parent());
    return p ? p->rect().Size() : Vec2{};
}

Vec2 RectTransform::AnchorReference() const {
    auto* p = dynamic_cast<RectTransform*>(parent());
    if (!p) return {};
    Rect pr = p->rect();
    Vec2 a{m_anchorMin.x + (m_anchorMax.x - m_anchorMin.x) * m_pivot.x,
           m_anchorMin.y + (m_anchorMax.y - m_anchorMin.y) * m_pivot.y};
    return {pr.x + a.x * pr.width, pr.y + a.y * pr.height};
}

Rect RectTransform::rect() const {
    Vec2 ps = ParentSize();
    Vec2 size{(m_anchorMax.x - m_anchorMin.x) * ps.x + m_sizeDelta.x,
              (m_anchorMax.y - m_anchorMin.y) * ps.y + m_sizeDelta.y};
    return {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
}

Vec2 RectTransform::offsetMin() const {
    return anchoredPosition() - Vec2::Scale(m_sizeDelta, m_pivot);
}

Vec2 RectTransform::offsetMax() const {
    return anchoredPosition() + Vec2::Scale(m_sizeDelta, Vec2{1 - m_pivot.x, 1 - m_pivot.y});
}

void RectTransform::setOffsetMin(Vec2 v) {
    Vec2 offset = v - offsetMin();
    setSizeDelta(m_sizeDelta - offset);
    setAnchoredPosition(anchoredPosition() + Vec2::Scale(offset, Vec2{1 - m_pivot.x, 1 - m_pivot.y}));
}

void RectTransform::setOffsetMax(Vec2 v) {
    Vec2 offset = v - offsetMax();
    setSizeDelta(m_sizeDelta + offset);
    setAnchoredPosition(anchoredPosition() + Vec2::Scale(offset, m_pivot));
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    Vec2 ps = ParentSize();
    if (axis == 0)
        m_sizeDelta.x = size - (m_anchorMax.x - m_anchorMin.x) * ps.x;
    else
        m_sizeDelta.y = size - (m_anchorMax.y - m_anchorMin.y) * ps.y;
    detail::TransformChanged();
}

Vec3 RectTransform::localPosition() const {
    Vec2 ref = AnchorReference();
    return {ref.x + m_anchoredPosition.x, ref.y + m_anchoredPosition.y, m_anchoredPosition.z};
}

void RectTransform::setLocalPosition(Vec3 p) {
    Vec2 ref = AnchorReference();
    setAnchoredPosition3D({p.x - ref.x, p.y - ref.y, p.z});
}

}  // namespace keel::engine
