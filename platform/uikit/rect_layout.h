#pragma once
// Rectangle geometry of UI objects: one pure function resolves a rect transform inside its
// parent's rectangle; everything else (getters, layout, the canvas pass, the raycaster) builds
// on it. Screen points are pixels from the bottom-left corner.
//
//   Rect r = ResolveRect(*rt, parentRect);        // the child's rectangle in the parent's space
//   Rect s = ScreenRect(*rt);                     // where it appears on screen
//   Vec2 local;
//   if (ScreenToLocalInRect(*rt, pointer, canvas->eventCamera(), &local)) ...
//
// A camera of nullptr means a screen-overlay canvas, whose world units are screen pixels.
// Main thread only; nothing here keeps what it is given.

#include "platform/engine/camera.h"
#include "platform/engine/math.h"
#include "platform/engine/rect_transform.h"

namespace keel::uikit {

using engine::Camera;
using engine::Color;
using engine::Quat;
using engine::Rect;
using engine::Vec2;
using engine::Vec3;

// The rectangle of rt in the space of its parent, whose own rectangle there is parent:
//   lo = parent.min + anchorMin * parent.size + anchoredPosition - sizeDelta * pivot
//   size = (anchorMax - anchorMin) * parent.size + sizeDelta
Rect ResolveRect(const engine::RectTransform& rt, Rect parent);

// A rect transform's local rectangle (relative to its pivot) and its pose in some ancestor's
// space: a point p of the local rectangle sits at position + rotation * (scale * p) there.
struct RectPose {
    Rect rect;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    bool rotated = false;  // rotation is not the identity

    Vec3 Apply(Vec2 local) const;
    // The bounding box, in the ancestor's space, of the local rectangle's corners.
    Rect Bounds() const;
};
// rt's pose from its parent's pose (the parent's rectangle included).
RectPose ComposePose(const engine::RectTransform& rt, const RectPose& parent);
// rt's pose in world space.
RectPose WorldPose(const engine::RectTransform& rt);

// The camera a canvas-bound object is seen through: nullptr for a screen-overlay canvas (or no
// canvas), else the canvas's world camera or the main camera.
const Camera* ViewCamera(const engine::RectTransform& rt);
// A world point's screen position through cam (nullptr: the point itself).
Vec2 WorldToScreen(Vec3 world, const Camera* cam);
// The on-screen bounding rectangle of rt (its canvas's scale and camera included).
Rect ScreenRect(const engine::RectTransform& rt);

// The point where the line of sight through screen meets the plane of rt's rectangle; false
// when the line runs parallel to the plane.
bool ScreenToWorldInRect(const engine::RectTransform& rt, Vec2 screen, const Camera* cam,
                         Vec3* world);
// That point in rt's local space (relative to its pivot). True whenever the plane is met, also
// outside the rectangle.
bool ScreenToLocalInRect(const engine::RectTransform& rt, Vec2 screen, const Camera* cam,
                         Vec2* local);

// Whether p lies in r (edges included; an empty rectangle holds nothing).
bool RectContains(Rect r, Vec2 p);
// The overlap of two rectangles (empty when they are apart).
Rect Intersect(Rect a, Rect b);

}  // namespace keel::uikit
