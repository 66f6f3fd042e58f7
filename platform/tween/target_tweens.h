#pragma once
// Tweens of engine and UI objects: anchored positions, positions, scale, rotation, jumps,
// shakes, punches, fades and colours.
//
//   TweenAnchorPos(rect, {100, 0}, 0.5f)->SetEase(Ease::OutBack);
//   seq->Join(TweenFade(canvasGroup, 0.0f, 0.3f));
//
// Each tween's target is the object (Tweens::Kill(obj) finds it) and it ends silently when the
// object is destroyed. Null objects give a tween that does nothing. The UI forms (fade,
// colour) are defined in keel_tween_ui; the rest in keel_tween. Main thread only.

#include "platform/engine/math.h"
#include "platform/tween/tween.h"

namespace keel::engine {
class Transform;
class RectTransform;
}  // namespace keel::engine
namespace keel::uikit {
class Graphic;
class CanvasGroup;
class Outline;
}  // namespace keel::uikit

namespace keel::tween {

// Anchored position of a rectangle transform.
TweenerRef TweenAnchorPos(engine::RectTransform* rect, engine::Vec2 end, float duration,
                          bool snapping = false);
TweenerRef TweenAnchorPosX(engine::RectTransform* rect, float endX, float duration,
                           bool snapping = false);
TweenerRef TweenAnchorPosY(engine::RectTransform* rect, float endY, float duration,
                           bool snapping = false);
TweenerRef TweenAnchorPos3D(engine::RectTransform* rect, engine::Vec3 end, float duration,
                            bool snapping = false);
TweenerRef TweenJumpAnchorPos(engine::RectTransform* rect, engine::Vec2 end, float jumpPower,
                              int numJumps, float duration, bool snapping = false);
TweenerRef TweenShakeAnchorPos(engine::RectTransform* rect, float duration,
                               engine::Vec3 strength = {100, 100, 0}, int vibrato = 10,
                               float randomness = 90, bool snapping = false,
                               bool fadeOut = true);

// Transforms: local scale, world and local position, rotation (world or local Euler angles).
TweenerRef TweenScale(engine::Transform* t, engine::Vec3 end, float duration);
TweenerRef TweenMove(engine::Transform* t, engine::Vec3 end, float duration,
                     bool snapping = false);
TweenerRef TweenLocalMove(engine::Transform* t, engine::Vec3 end, float duration,
                          bool snapping = false);
TweenerRef TweenRotate(engine::Transform* t, engine::Vec3 endEuler, float duration,
                       RotateMode mode = RotateMode::Fast);
TweenerRef TweenLocalRotate(engine::Transform* t, engine::Vec3 endEuler, float duration,
                            RotateMode mode = RotateMode::Fast);
// World-position jump.
TweenerRef TweenJump(engine::Transform* t, engine::Vec3 end, float jumpPower, int numJumps,
                     float duration, bool snapping = false);
// Shakes of the local position, local Euler angles and local scale.
TweenerRef TweenShakePosition(engine::Transform* t, float duration, engine::Vec3 strength,
                              int vibrato = 10, float randomness = 90, bool snapping = false,
                              bool fadeOut = true);
TweenerRef TweenShakeRotation(engine::Transform* t, float duration, engine::Vec3 strength,
                              int vibrato = 10, float randomness = 90, bool fadeOut = true);
TweenerRef TweenShakeScale(engine::Transform* t, float duration, engine::Vec3 strength,
                           int vibrato = 10, float randomness = 90, bool fadeOut = true);
// Punch of the local position.
TweenerRef TweenPunchPosition(engine::Transform* t, engine::Vec3 punch, float duration,
                              int vibrato = 10, float elasticity = 1, bool snapping = false);

// UI (keel_tween_ui): alpha of a canvas group or a graphic's colour; colour of a graphic or
// an outline effect.
TweenerRef TweenFade(uikit::CanvasGroup* group, float endAlpha, float duration);
TweenerRef TweenFade(uikit::Graphic* graphic, float endAlpha, float duration);
TweenerRef TweenColor(uikit::Graphic* graphic, engine::Color end, float duration);
TweenerRef TweenColor(uikit::Outline* outline, engine::Color end, float duration);

}  // namespace keel::tween
