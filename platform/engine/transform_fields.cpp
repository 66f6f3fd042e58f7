// The reflection tables of Transform and RectTransform: their layout fields, in the order a
// build applies them.
#include "platform/engine/component_registry.h"
#include "platform/engine/rect_transform.h"

namespace keel::engine {
namespace {

// "rotation" (x y z w, normalised on load) or "euler" (degrees), and "scale".
template <class T>
void RotationAndScale(FieldTable<T>& t) {
    t.Group("transform");
    t.Property("rotation", &Transform::localRotation, &Transform::setLocalRotation,
               Save | Clone | Dump);
    t.Property(
        "euler", &Transform::localEulerAngles,
        [](Transform& tr, Vec3 e) { tr.setLocalRotation(Quat::Euler(e)); }, Load);
    t.Property("scale", &Transform::localScale, &Transform::setLocalScale, Save | Clone | Dump);
}

}  // namespace

void Transform::Reflect(FieldTable<Transform>& t) {
    t.Group("transform");
    t.Property("position", &Transform::localPosition, &Transform::setLocalPosition,
               Save | Clone | Dump);
    RotationAndScale(t);
}

void RectTransform::Reflect(FieldTable<RectTransform>& t) {
    // The rectangle first: a local position is placed inside it.
    t.Group("rect");
    t.Property("anchorMin", &RectTransform::anchorMin, &RectTransform::setAnchorMin,
               Save | Clone | Dump);
    t.Property("anchorMax", &RectTransform::anchorMax, &RectTransform::setAnchorMax,
               Save | Clone | Dump);
    t.Property("pivot", &RectTransform::pivot, &RectTransform::setPivot, Save | Clone | Dump);
    t.Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::setSizeDelta,
               Save | Clone | Dump);
    t.Group("transform");
    t.Property("position", &RectTransform::localPosition, &RectTransform::setLocalPosition, Load);
    t.Group("rect");  // after "position", so that it wins when both are given
    t.Property("anchoredPosition", &RectTransform::anchoredPosition3D,
               &RectTransform::setAnchoredPosition3D, Save | Clone | Dump);
    RotationAndScale(t);
}

}  // namespace keel::engine
