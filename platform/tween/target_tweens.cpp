// Tweens of transforms and rectangle transforms, each tied to its object.
#include "platform/tween/target_tweens.h"

#include "platform/engine/rect_transform.h"
#include "platform/engine/transform.h"
#include "platform/tween/tweens.h"

namespace keel::tween {
namespace {

using engine::Handle;
using engine::Quat;
using engine::RectTransform;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;

// The tween finds its object as its target and ends with it.
TweenerRef Tied(TweenerRef tween, const engine::Object* object) {
    // LinkTo marks the tween as linked even for a null object, so its first step finds the target
    // gone and ends before the getter is called.
    tween->SetTarget(object).LinkTo(object);
    return tween;
}

// Getter and setter of one property of a transform, through a handle. Only called while the
// tween's link says the object lives.
template <class T, class V>
Getter<V> Get(T* object, V (T::*get)() const) {
    Handle<T> h = object;
    // The stepping methods in tween.cpp call EndIfTargetGone before they begin or render, which is
    // why the handle is dereferenced here directly.
    return [h, get]() { return (h.Get()->*get)(); };
}
template <class T, class V>
Setter<V> Set(T* object, void (T::*set)(V)) {
    Handle<T> h = object;
    // The handle is captured by value, so the setter does not depend on the caller's pointer
    // staying valid.
    return [h, set](V v) { (h.Get()->*set)(v); };
}

// The 2D anchored position as a 3-vector with z = 0, for the jumps and shakes of 2D
// positions; the setter leaves the anchored z alone.
Getter<Vec3> Anchor2DGet(RectTransform* rect) {
    Handle<RectTransform> h = rect;
    return [h] {
        const Vec2 p = h->anchoredPosition();
        // The zero z only fills the third component that the vector tweens work with.
        return Vec3{p.x, p.y, 0};
    };
}
Setter<Vec3> Anchor2DSet(RectTransform* rect) {
    Handle<RectTransform> h = rect;
    // A z offset from a shake or jump is dropped here, since only x and y are written.
    return [h](Vec3 v) { h->setAnchoredPosition({v.x, v.y}); };
}

}  // namespace

// Both axes are written on each frame, so a second tween of x or y on the same rectangle would
// compete with this one. Use the X and Y forms to move the axes apart.
TweenerRef TweenAnchorPos(RectTransform* rect, Vec2 end, float duration, bool snapping) {
    auto t = Tweens::To<Vec2>(Get(rect, &RectTransform::anchoredPosition),
                              Set(rect, &RectTransform::setAnchoredPosition), end, duration);
    t->SetSnapping(snapping);
    return Tied(t, rect);
}

TweenerRef TweenAnchorPosX(RectTransform* rect, float endX, float duration, bool snapping) {
    Handle<RectTransform> h = rect;
    auto t = Tweens::To<float>([h] { return h->anchoredPosition().x; },
                               [h](float x) { h->setAnchoredPosition({x, h->anchoredPosition().y}); },
                               endX, duration);
    t->SetSnapping(snapping);
    return Tied(t, rect);
}

TweenerRef TweenAnchorPosY(RectTransform* rect, float endY, float duration, bool snapping) {
    Handle<RectTransform> h = rect;
    auto t = Tweens::To<float>([h] { return h->anchoredPosition().y; },
                               [h](float y) { h->setAnchoredPosition({h->anchoredPosition().x, y}); },
                               endY, duration);
    t->SetSnapping(snapping);
    return Tied(t, rect);
}

// Unlike the 2D form, this one reads and writes the anchored z too, so the end needs a meaningful
// z.
TweenerRef TweenAnchorPos3D(RectTransform* rect, Vec3 end, float duration, bool snapping) {
    auto t = Tweens::To<Vec3>(Get(rect, &RectTransform::anchoredPosition3D),
                              Set(rect, &RectTransform::setAnchoredPosition3D), end, duration);
    t->SetSnapping(snapping);
    return Tied(t, rect);
}

TweenerRef TweenJumpAnchorPos(RectTransform* rect, Vec2 end, float jumpPower, int numJumps,
                              float duration, bool snapping) {
    // The end is lifted to z = 0 to match what the getter reports, so the jump has no z distance
    // to cover.
    return Tied(Tweens::Jump(Anchor2DGet(rect), Anchor2DSet(rect), {end.x, end.y, 0}, jumpPower,
                             numJumps, duration, snapping),
                rect);
}

TweenerRef TweenShakeAnchorPos(RectTransform* rect, float duration, Vec3 strength, int vibrato,
                               float randomness, bool snapping, bool fadeOut) {
    // Of the strength only x and y can show, because the setter ignores z.
    return Tied(Tweens::Shake(Anchor2DGet(rect), Anchor2DSet(rect), duration, strength, vibrato,
                              randomness, snapping, fadeOut),
                rect);
}

// There is no snapping option here: rounding a scale to whole numbers would make a change from 0
// to 1 a single jump.
TweenerRef TweenScale(Transform* t, Vec3 end, float duration) {
    return Tied(Tweens::To<Vec3>(Get(t, &Transform::localScale), Set(t, &Transform::setLocalScale),
                                 end, duration),
                t);
}

// Start and end are world positions. The world position is written on each step, so a parent that
// moves meanwhile does not shift the end point.
TweenerRef TweenMove(Transform* t, Vec3 end, float duration, bool snapping) {
    auto tw = Tweens::To<Vec3>(Get(t, &Transform::position), Set(t, &Transform::setPosition), end,
                               duration);
    tw->SetSnapping(snapping);
    return Tied(tw, t);
}

// Works in the parent's space, so the object keeps following its parent while it moves towards the
// end.
TweenerRef TweenLocalMove(Transform* t, Vec3 end, float duration, bool snapping) {
    auto tw = Tweens::To<Vec3>(Get(t, &Transform::localPosition),
                               Set(t, &Transform::setLocalPosition), end, duration);
    tw->SetSnapping(snapping);
    return Tied(tw, t);
}

// The getter and setter carry quaternions while the end is in Euler angles; the mode decides how
// the two are joined. A full turn to 360 degrees needs FastBeyond360 or an add mode, since in Fast
// it is the same rotation as 0.
TweenerRef TweenRotate(Transform* t, Vec3 endEuler, float duration, RotateMode mode) {
    return Tied(Tweens::To(Get(t, &Transform::rotation), Set(t, &Transform::setRotation),
                           endEuler, duration, mode),
                t);
}

// Same as TweenRotate but relative to the parent, so a turning parent still carries the object
// along.
TweenerRef TweenLocalRotate(Transform* t, Vec3 endEuler, float duration, RotateMode mode) {
    return Tied(Tweens::To(Get(t, &Transform::localRotation), Set(t, &Transform::setLocalRotation),
                           endEuler, duration, mode),
                t);
}

TweenerRef TweenJump(Transform* t, Vec3 end, float jumpPower, int numJumps, float duration,
                     bool snapping) {
    // Snapping goes in as an argument here and for shakes, while the plain moves and the punch set
    // it on the finished tween.
    return Tied(Tweens::Jump(Get(t, &Transform::position), Set(t, &Transform::setPosition), end,
                             jumpPower, numJumps, duration, snapping),
                t);
}

// Shakes the local position, so the object can shake while its parent moves.
TweenerRef TweenShakePosition(Transform* t, float duration, Vec3 strength, int vibrato,
                              float randomness, bool snapping, bool fadeOut) {
    return Tied(Tweens::Shake(Get(t, &Transform::localPosition), Set(t, &Transform::setLocalPosition),
                              duration, strength, vibrato, randomness, snapping, fadeOut),
                t);
}

TweenerRef TweenShakeRotation(Transform* t, float duration, Vec3 strength, int vibrato,
                              float randomness, bool fadeOut) {
    // Euler angles rather than the quaternion are used because a shake works on a 3-vector, one
    // strength per axis. Snapping is fixed to false, so the angles are not rounded.
    return Tied(Tweens::Shake(Get(t, &Transform::localEulerAngles),
                              Set(t, &Transform::setLocalEulerAngles), duration, strength, vibrato,
                              randomness, false, fadeOut),
                t);
}

TweenerRef TweenShakeScale(Transform* t, float duration, Vec3 strength, int vibrato,
                           float randomness, bool fadeOut) {
    // Snapping is fixed to false for the same reason as in TweenScale.
    return Tied(Tweens::Shake(Get(t, &Transform::localScale), Set(t, &Transform::setLocalScale),
                              duration, strength, vibrato, randomness, false, fadeOut),
                t);
}

TweenerRef TweenPunchPosition(Transform* t, Vec3 punch, float duration, int vibrato,
                              float elasticity, bool snapping) {
    auto tw = Tweens::Punch(Get(t, &Transform::localPosition), Set(t, &Transform::setLocalPosition),
                            punch, duration, vibrato, elasticity);
    // Set before the tween is handed out, and so before its first step can render a value.
    tw->SetSnapping(snapping);
    return Tied(tw, t);
}

}  // namespace keel::tween
