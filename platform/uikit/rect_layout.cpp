// Rect geometry: resolution inside the parent, poses down the hierarchy, screen projections.
#include "platform/uikit/rect_layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/uikit/canvas.h"

namespace keel::uikit {

// Turns anchors, pivots and parent transforms into rectangles, poses and screen points.
// ResolveRect places one rectangle inside another; ComposePose adds position, rotation and scale
// to that, and WorldPose repeats it down the ancestor chain. ScreenRect projects the resulting
// corners through the camera that ViewCamera finds, while ScreenToWorldInRect and
// ScreenToLocalInRect go from a screen point back to the rectangle's plane.
Rect ResolveRect(const engine::RectTransform& rt, Rect parent) {
    Vec2 amin = rt.anchorMin(), amax = rt.anchorMax(), pivot = rt.pivot(), sd = rt.sizeDelta();
    Vec2 pos = rt.anchoredPosition();
    // Stretched case: a parent from x -100 to 100, anchors 0 and 1, sizeDelta -20, pivot 0.5 and
    // no offset give w = 180 and x = -100 + 10 = -90, an inset of 10 on both sides.
    float w = (amax.x - amin.x) * parent.width + sd.x;
    float h = (amax.y - amin.y) * parent.height + sd.y;
    float x = parent.x + amin.x * parent.width + pos.x - sd.x * pivot.x;
    float y = parent.y + amin.y * parent.height + pos.y - sd.y * pivot.y;
    return {x, y, w, h};
}

Vec3 RectPose::Apply(Vec2 local) const {
    Vec3 scaled{local.x * scale.x, local.y * scale.y, 0};
    return position + (rotated ? rotation * scaled : scaled);
}

Rect RectPose::Bounds() const {
    Vec3 a = Apply(rect.Min()), b = Apply(rect.Max());
    // A negative scale can swap the two corners, hence min and max on each axis.
    float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    if (rotated) {
        // Once rotated, the other two corners can reach further out than the first pair, so they
        // widen the box too.
        for (Vec2 c : {Vec2{rect.x, rect.Max().y}, Vec2{rect.Max().x, rect.y}}) {
            Vec3 p = Apply(c);
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

RectPose ComposePose(const engine::RectTransform& rt, const RectPose& parent) {
    Rect inParent = ResolveRect(rt, parent.rect);
    Vec2 pivot = rt.pivot();
    // The pivot point in the parent's local space; the parent's scale and rotation are applied to
    // it below.
    Vec2 at{inParent.x + pivot.x * inParent.width, inParent.y + pivot.y * inParent.height};
    float z = rt.anchoredPosition3D().z;
    RectPose pose;
    // Stored relative to the pivot, so Apply({0, 0}) gives the pose's position. A width of 100
    // with pivot 0.25 spans -25 to 75. Children are resolved against this rectangle.
    pose.rect = {-pivot.x * inParent.width, -pivot.y * inParent.height, inParent.width,
                 inParent.height};
    Vec3 local{at.x * parent.scale.x, at.y * parent.scale.y, z * parent.scale.z};
    pose.position = parent.position + (parent.rotated ? parent.rotation * local : local);
    Quat own = rt.localRotation();
    // Once an ancestor is rotated the flag stays set for everything below it; unrotated chains
    // skip the quaternion work.
    pose.rotated = parent.rotated || !(own == Quat::Identity());
    pose.rotation = parent.rotated ? (parent.rotation * own).Normalized() : own;
    pose.scale = Vec3::Scale(parent.scale, rt.localScale());
    return pose;
}

RectPose WorldPose(const engine::RectTransform& rt) {
    // The chain of rect transforms from the top down; above it a plain transform (or nothing)
    // holds a rectangle of zero size at its origin.
    std::vector<const engine::RectTransform*> chain;
    const engine::Transform* t = &rt;
    for (; t; t = t->parent()) {
        auto* r = dynamic_cast<const engine::RectTransform*>(t);
        if (!r) break;
        chain.push_back(r);
    }
    RectPose pose;
    // Here t is the first ancestor that is not a rect transform, or null when the chain ran to the
    // top and the default pose is the start.
    if (t) {
        pose.position = t->position();
        pose.rotation = t->rotation();
        pose.rotated = !(pose.rotation == Quat::Identity());
        pose.scale = t->lossyScale();
    }
    // The chain was collected from rt upward, but a pose needs its parent's first, so it is walked
    // backwards.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) pose = ComposePose(**it, pose);
    return pose;
}

const Camera* ViewCamera(const engine::RectTransform& rt) {
    for (const engine::GameObject* go = rt.gameObject(); go; go = go->parentObject()) {
        // A nested canvas is passed over and the search goes on up to the root canvas, whose
        // camera counts.
        if (auto* c = go->GetComponent<Canvas>(); c && c->isRootCanvas()) return c->eventCamera();
    }
    return nullptr;
}

Vec2 WorldToScreen(Vec3 world, const Camera* cam) {
    if (!cam) return {world.x, world.y};
    Vec3 s = cam->WorldToScreenPoint(world);
    return {s.x, s.y};
}

Rect ScreenRect(const engine::RectTransform& rt) {
    RectPose pose = WorldPose(rt);
    const Camera* cam = ViewCamera(rt);
    Rect r = pose.rect;
    Vec2 corners[4] = {WorldToScreen(pose.Apply(r.Min()), cam),
                       WorldToScreen(pose.Apply({r.x, r.Max().y}), cam),
                       WorldToScreen(pose.Apply(r.Max()), cam),
                       WorldToScreen(pose.Apply({r.Max().x, r.y}), cam)};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (Vec2 c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool ScreenToWorldInRect(const engine::RectTransform& rt, Vec2 screen, const Camera* cam,
                         Vec3* world) {
    // The line of sight: straight into the screen for an overlay, the camera's forward axis
    // through the screen point otherwise (the camera is orthographic).
    Vec3 origin{screen.x, screen.y, 0}, dir{0, 0, 1};
    if (cam) {
        origin = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
        dir = cam->forward();
    }
    Vec3 planePoint = rt.position();
    Vec3 normal = rt.rotation() * Vec3{0, 0, 1};
    auto dot = [](Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    float along = dot(dir, normal);
    // A line almost parallel to the plane would make the division below blow up; *world is left
    // untouched.
    if (std::fabs(along) < 1e-6f) return false;
    // Distance along dir to the plane: from z 0 looking along +z at a plane at z 5 it is 5. A
    // negative distance, a plane behind the origin, is accepted as well.
    float t = dot(planePoint - origin, normal) / along;
    if (world) *world = origin + dir * t;
    return true;
}

bool ScreenToLocalInRect(const engine::RectTransform& rt, Vec2 screen, const Camera* cam,
                         Vec2* local) {
    Vec3 world;
    if (!ScreenToWorldInRect(rt, screen, cam, &world)) return false;
    Vec3 p = rt.InverseTransformPoint(world);
    if (local) *local = {p.x, p.y};
    return true;
}

bool RectContains(Rect r, Vec2 p) {
    return r.width > 0 && r.height > 0 && p.x >= r.x && p.y >= r.y && p.x <= r.x + r.width &&
           p.y <= r.y + r.height;
}

Rect Intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that only touch count as apart: 0..10 and 10..20 give x0 = x1 = 10 and an empty
    // result.
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace keel::uikit
