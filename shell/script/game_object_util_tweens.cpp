// GameObjectUtil's tweens: sequences and their control, the sequence builders, stand-alone
// tweens and the whole-number tween with a script setter.
#include "platform/tween/target_tweens.h"
#include "platform/tween/tweens.h"
#include "shell/script/game_object_util.h"

namespace keel::shell {
namespace {

using engine::RectTransform;
using engine::Transform;
using engine::Vec3;
using tween::TweenerRef;
using Seq = GameObjectUtil::SequenceRef;

// The builders that add a tween to a sequence go through this or Join. The tween is taken by value
// and moved on, so the handle passes to the sequence without an extra copy. The sequence is
// dereferenced unchecked, so s must not be null.
void Append(const Seq& s, TweenerRef t) { s->Append(std::move(t)); }
// Sets the tween beside the step added last, where Append sets it after that step: Append(a),
// Join(b), Append(c) runs a and b together and c after them.
void Join(const Seq& s, TweenerRef t) { s->Join(std::move(t)); }
engine::Color Rgba(float r, float g, float b, float a) { return {r, g, b, a}; }
// Spreads one strength over the three axes of a shake: 5 becomes (5, 5, 5).
Vec3 All(float v) { return {v, v, v}; }

}  // namespace

Seq GameObjectUtil::CreateDOTween() { return tween::Tweens::Sequence(); }
void GameObjectUtil::AppendCallback(const Seq& s, tween::TweenCallback callback) {
    s->AppendCallback(std::move(callback));
}
void GameObjectUtil::AppendInterval(const Seq& s, float time) { s->AppendInterval(time); }
// The argument index is handed on as the loop count, not as a position in the sequence. The loop
// type is the library-wide default, read from Tweens at this call, so the caller cannot choose it
// here.
void GameObjectUtil::SetLoops(const Seq& s, int index) {
    s->SetLoops(index, tween::Tweens::defaultLoopType);
}
void GameObjectUtil::Play(const Seq& s) { s->Play(); }
void GameObjectUtil::Pause(const Seq& s) { s->Pause(); }
bool GameObjectUtil::IsPlaying(const Seq& s) { return s->IsPlaying(); }
// Unlike Play, Pause and IsPlaying, which dereference their handle at once, this accepts a null
// tween and ignores it.
void GameObjectUtil::TweenKill(const tween::TweenRef& tweener) {
    if (tweener) tweener->Kill(false);
}
// Stops no tween and drops the callback uncalled; TweenKill is the operation that ends one. The
// Lua function of this name returns by itself and does not come here.
void GameObjectUtil::Kill(const tween::TweenCallback&) {}

void GameObjectUtil::AppendFade(const Seq& s, uikit::CanvasGroup* t, float end, float time) {
    Append(s, tween::TweenFade(t, end, time));
}
void GameObjectUtil::AppendFade(const Seq& s, uikit::Graphic* t, float end, float time) {
    Append(s, tween::TweenFade(t, end, time));
}
void GameObjectUtil::JoinFade(const Seq& s, uikit::CanvasGroup* t, float end, float time) {
    Join(s, tween::TweenFade(t, end, time));
}
void GameObjectUtil::JoinFade(const Seq& s, uikit::Graphic* t, float end, float time) {
    Join(s, tween::TweenFade(t, end, time));
}
void GameObjectUtil::AppendColor(const Seq& s, uikit::Graphic* t, float r, float g, float b,
                                 float a, float time) {
    Append(s, tween::TweenColor(t, Rgba(r, g, b, a), time));
}
void GameObjectUtil::AppendColor(const Seq& s, uikit::Outline* t, float r, float g, float b,
                                 float a, float time) {
    Append(s, tween::TweenColor(t, Rgba(r, g, b, a), time));
}
void GameObjectUtil::JoinColor(const Seq& s, uikit::Graphic* t, float r, float g, float b, float a,
                               float time) {
    Join(s, tween::TweenColor(t, Rgba(r, g, b, a), time));
}
void GameObjectUtil::JoinColor(const Seq& s, uikit::Outline* t, float r, float g, float b, float a,
                               float time) {
    Join(s, tween::TweenColor(t, Rgba(r, g, b, a), time));
}
void GameObjectUtil::AppendDOAnchorPos(const Seq& s, RectTransform* rect, float x, float y,
                                       float time) {
    Append(s, tween::TweenAnchorPos(rect, {x, y}, time));
}
void GameObjectUtil::AppendDOAnchorPos3D(const Seq& s, RectTransform* rect, float x, float y,
                                         float z, float time) {
    Append(s, tween::TweenAnchorPos3D(rect, {x, y, z}, time));
}
// Takes x alone, so a JoinDOAnchorPosY beside it can move the other axis with a time of its own.
void GameObjectUtil::AppendDOAnchorPosX(const Seq& s, RectTransform* rect, float x, float time) {
    Append(s, tween::TweenAnchorPosX(rect, x, time));
}
void GameObjectUtil::JoinDOAnchorPosX(const Seq& s, RectTransform* rect, float x, float time) {
    Join(s, tween::TweenAnchorPosX(rect, x, time));
}
void GameObjectUtil::AppendDOAnchorPosY(const Seq& s, RectTransform* rect, float y, float time) {
    Append(s, tween::TweenAnchorPosY(rect, y, time));
}
void GameObjectUtil::JoinDOAnchorPosY(const Seq& s, RectTransform* rect, float y, float time) {
    Join(s, tween::TweenAnchorPosY(rect, y, time));
}
void GameObjectUtil::AppendDOScale(const Seq& s, Transform* t, float x, float y, float z,
                                   float time) {
    Append(s, tween::TweenScale(t, {x, y, z}, time));
}
void GameObjectUtil::JoinDOScale(const Seq& s, Transform* t, float x, float y, float z, float time) {
    Join(s, tween::TweenScale(t, {x, y, z}, time));
}
void GameObjectUtil::AppendDoMove(const Seq& s, Transform* t, float x, float y, float z, float time) {
    Append(s, tween::TweenMove(t, {x, y, z}, time));
}
void GameObjectUtil::JoinDoMove(const Seq& s, Transform* t, float x, float y, float z, float time) {
    Join(s, tween::TweenMove(t, {x, y, z}, time));
}
void GameObjectUtil::AppendDoLocalMove(const Seq& s, Transform* t, float x, float y, float z,
                                       float time) {
    Append(s, tween::TweenLocalMove(t, {x, y, z}, time));
}
void GameObjectUtil::JoinDoLocalMove(const Seq& s, Transform* t, float x, float y, float z,
                                     float time) {
    // Kept in a named handle because the ease has to be set before the tween is moved into the
    // sequence; after the move the handle must not be used. AppendDoLocalMove sets no ease, so the
    // two forms differ in more than their place in the sequence. OutCubic starts fast and slows
    // down: halfway through the time it has covered 1 - 0.5^3 = 0.875 of the way.
    TweenerRef move = tween::TweenLocalMove(t, {x, y, z}, time);
    move->SetEase(tween::Ease::OutCubic);
    Join(s, std::move(move));
}
void GameObjectUtil::AppendDORotate(const Seq& s, Transform* t, float x, float y, float z,
                                    float time) {
    // JoinDORotate passes the same mode. Change both together, or a joined rotation would be made
    // differently from an appended one.
    Append(s, tween::TweenRotate(t, {x, y, z}, time, tween::RotateMode::Fast));
}
void GameObjectUtil::JoinDORotate(const Seq& s, Transform* t, float x, float y, float z, float time) {
    Join(s, tween::TweenRotate(t, {x, y, z}, time, tween::RotateMode::Fast));
}
void GameObjectUtil::AppendJump(const Seq& s, Transform* t, float x, float y, float z,
                                float jumpPower, int numJumps, float time) {
    Append(s, tween::TweenJump(t, {x, y, z}, jumpPower, numJumps, time));
}
void GameObjectUtil::JoinDOJump(const Seq& s, Transform* t, float x, float y, float z,
                                float jumpPower, int numJumps, float time) {
    Join(s, tween::TweenJump(t, {x, y, z}, jumpPower, numJumps, time));
}
void GameObjectUtil::AppendJumpAnchorPos(const Seq& s, RectTransform* rect, float x, float y,
                                         float jumpPower, int numJumps, float time) {
    Append(s, tween::TweenJumpAnchorPos(rect, {x, y}, jumpPower, numJumps, time));
}
void GameObjectUtil::AppendShakeAnchorPos(const Seq& s, RectTransform* rect, float time,
                                          float strength, int vibrato, float randomness,
                                          bool snapping, bool fadeOut) {
    // The one strength goes to x and y while z gets 0, so an anchored rect is not shaken in depth:
    // strength 100 gives (100, 100, 0). The defaults a script relies on are set in the Lua
    // binding, not here.
    Append(s, tween::TweenShakeAnchorPos(rect, time, {strength, strength, 0}, vibrato, randomness,
                                         snapping, fadeOut));
}
void GameObjectUtil::JoinDOShakePosition(const Seq& s, Transform* t, float duration,
                                         float strength, int vibrato, float randomness,
                                         bool snapping, bool fadeOut) {
    Join(s, tween::TweenShakePosition(t, duration, All(strength), vibrato, randomness, snapping,
                                      fadeOut));
}
void GameObjectUtil::JoinDOShakeRotation(const Seq& s, Transform* t, float duration,
                                         float strength, int vibrato, float randomness,
                                         bool fadeOut) {
    // Rotation and scale shakes take no snapping flag, so the single bool here is fadeOut; in
    // JoinDOShakePosition fadeOut comes second, after snapping.
    Join(s, tween::TweenShakeRotation(t, duration, All(strength), vibrato, randomness, fadeOut));
}
void GameObjectUtil::JoinDOShakeScale(const Seq& s, Transform* t, float duration, float strength,
                                      int vibrato, float randomness, bool fadeOut) {
    Join(s, tween::TweenShakeScale(t, duration, All(strength), vibrato, randomness, fadeOut));
}
void GameObjectUtil::appendPunch(const Seq& s, Transform* t, float x, float y, float z, float time) {
    // Goes in through Join, so the punch runs beside the step added last. The two closing
    // arguments are fixed here, and a script cannot set them.
    Join(s, tween::TweenPunchPosition(t, {x, y, z}, time, 1, 0));
}

// The stand-alone forms from here to JumpAnchorPos join no sequence and drop the handle that the
// tween function returns, so the caller has nothing to pause or kill the tween with. Use a
// sequence or To where that is needed.
void GameObjectUtil::DOColor(uikit::Graphic* t, float r, float g, float b, float a, float time) {
    tween::TweenColor(t, Rgba(r, g, b, a), time);
}
void GameObjectUtil::DOColor(uikit::Outline* t, float r, float g, float b, float a, float time) {
    tween::TweenColor(t, Rgba(r, g, b, a), time);
}
// The sequence parameter is unused, which is why the Lua binding can pass null for it. The tween
// stands alone even if a sequence is given.
void GameObjectUtil::DOAnchorPos(const Seq&, RectTransform* rect, float x, float y, float time) {
    tween::TweenAnchorPos(rect, {x, y}, time);
}
void GameObjectUtil::DOAnchorPosX(RectTransform* rect, float x, float time) {
    tween::TweenAnchorPosX(rect, x, time);
}
void GameObjectUtil::DOAnchorPosY(RectTransform* rect, float y, float time) {
    tween::TweenAnchorPosY(rect, y, time);
}
void GameObjectUtil::DOScale(Transform* t, float x, float y, float z, float time) {
    tween::TweenScale(t, {x, y, z}, time);
}
void GameObjectUtil::JumpAnchorPos(RectTransform* rect, float x, float y, float jumpPower,
                                   int numJumps, float time) {
    tween::TweenJumpAnchorPos(rect, {x, y}, jumpPower, numJumps, time);
}

TweenerRef GameObjectUtil::To(int start, int to, float duration, std::function<void(int)> setter) {
    // The getter copies start into the lambda, since it can be called after To has returned and a
    // reference would then dangle. It gives back start at each call and does not follow the value
    // last set. To<int> keeps the setter to whole numbers, so a tween from 0 to 3 cannot hand it
    // 1.5. The returned handle lets the caller stop the tween later.
    return tween::Tweens::To<int>([start] { return start; }, std::move(setter), to, duration);
}

}  // namespace keel::shell
