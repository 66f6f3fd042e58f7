#pragma once
// Track geometry shared by the slider and the scroll bar: the direction a value grows along its
// container, a pointer's place along that container, and the anchors that place a fill or a
// handle between two fractions of it.
//
//   float f = PointerFraction(*container, e.position, e.pressEventCamera.Get(), dir);  // 0..1
//   PlaceAlong(*handle, dir, f, f);   // a handle sits at f; a fill spans 0..f
//
// Pure geometry on rect transforms; main thread only (it reads the transforms).

#include "platform/engine/component_registry.h"
#include "platform/engine/math.h"
#include "platform/engine/rect_transform.h"

namespace keel::engine {
class Camera;
}

namespace keel::uikit {

enum class AxisDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

inline int AxisOf(AxisDirection d) {
    return d == AxisDirection::LeftToRight || d == AxisDirection::RightToLeft ? 0 : 1;
}
inline bool IsReversed(AxisDirection d) {
    return d == AxisDirection::RightToLeft || d == AxisDirection::TopToBottom;
}

// The reflected "direction" field of a control, by the names above.
template <class T, class C>
void ReflectDirection(engine::FieldTable<T>& t, AxisDirection C::*member) {
    t.Enum("direction", member,
           {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}},
           engine::Save | engine::Clone | engine::Dump | engine::Script);
}

// The pointer's place along container in the direction, as a fraction of its length (not
// clamped); false when the screen point doesn't map onto the container's plane or the container
// has no length.
bool PointerFraction(const engine::RectTransform& container, engine::Vec2 screen,
                     const engine::Camera* cam, AxisDirection dir, float* fraction);
// Sets rt's anchors along the direction's axis to span the fractions lo..hi of its parent
// (in the direction's sense), leaving the other axis and the size and position offsets alone.
void PlaceAlong(engine::RectTransform& rt, AxisDirection dir, float lo, float hi);

}  // namespace keel::uikit
