#pragma once
// RectTransform: a transform laid out as a rectangle relative to its parent's rectangle.
//
//   rt->setAnchorMin({0, 0}); rt->setAnchorMax({1, 1});   // stretch over the parent
//   rt->setSizeDelta({-20, -20});                          // 10 units of margin each side
//   Rect r = rt->rect();                                   // relative to the pivot
//
// The local position follows from the anchors, the pivot and the anchored position inside the
// parent's rectangle; a root (or a parent without a rectangle) counts as a rectangle of zero size
// at its pivot. Main thread only.

#include "platform/engine/transform.h"

namespace keel::engine {

class RectTransform final : public Transform {
public:
    // Layout fields: "rect": {"anchorMin", "anchorMax", "pivot", "sizeDelta",
    // "anchoredPosition"}, and the transform's "rotation" or "euler" and "scale"; a "position"
    // is read only when no "anchoredPosition" is given.
    static void Reflect(FieldTable<RectTransform>& t);

    Vec2 anchorMin() const { return m_anchorMin; }
    void setAnchorMin(Vec2 v) {
        m_anchorMin = v;
        detail::TransformChanged();
    }
    Vec2 anchorMax() const { return m_anchorMax; }
    void setAnchorMax(Vec2 v) {
        m_anchorMax = v;
        detail::TransformChanged();
    }
    Vec2 pivot() const { return m_pivot; }
    void setPivot(Vec2 v) {
        m_pivot = v;
        detail::TransformChanged();
    }
    Vec2 sizeDelta() const { return m_sizeDelta; }
    void setSizeDelta(Vec2 v) {
        m_sizeDelta = v;
        detail::TransformChanged();
    }
    Vec2 anchoredPosition() const { return {m_anchoredPosition.x, m_anchoredPosition.y}; }
    void setAnchoredPosition(Vec2 v) {
        m_anchoredPosition = {v.x, v.y, m_anchoredPosition.z};
        detail::TransformChanged();
    }
    Vec3 anchoredPosition3D() const { return m_anchoredPosition; }
    void setAnchoredPosition3D(Vec3 v) {
        m_anchoredPosition = v;
        detail::TransformChanged();
    }
    // Corners relative to the anchors: lower left and upper right.
    Vec2 offsetMin() const;
    void setOffsetMin(Vec2 v);
    Vec2 offsetMax() const;
    void setOffsetMax(Vec2 v);

    // The rectangle in local space (relative to the pivot).
    Rect rect() const;
    // Width and height along one axis (0 x, 1 y), as the layout code sets them.
    void SetSizeWithCurrentAnchors(int axis, float size);

    Vec3 localPosition() const override;
    void setLocalPosition(Vec3 p) override;

private:
    Vec2 ParentSize() const;
    Vec2 AnchorReference() const;  // the anchored position's origin in the parent's space

    Vec2 m_anchorMin{0.5f, 0.5f};
    Vec2 m_anchorMax{0.5f, 0.5f};
    Vec2 m_pivot{0.5f, 0.5f};
    Vec2 m_sizeDelta{100, 100};
    Vec3 m_anchoredPosition;
};

}  // namespace keel::engine
