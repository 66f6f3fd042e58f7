// TweenFamily: start, forward and backward tweens, and the reset on disable.
#include "shell/ui/tween_family.h"

namespace keel::shell {

// Drives one property of a UI element between two values, leaving the property itself to virtual
// methods of derived classes. Start, OnEnable and the two script calls each secure the target
// first and end in Play, which sets up the tweens from MakeTweens and keeps the last one in tw,
// where a later call can complete it. A found target is remembered; a failed search is repeated at
// the next call.
bool TweenFamily::EnsureTarget() {
    if (!m_hasTarget) m_hasTarget = FindTarget();
    return m_hasTarget;
}

void TweenFamily::Start() {
    m_started = true;
    // A script that played the component before its start keeps that tween as the only one.
    if (!EnsureTarget() || tw) return;
    ShowStart();
    Play(true, nullptr);
}

void TweenFamily::OnEnable() {
    // The first enabling comes before Start, which plays the tween itself.
    if (!m_started || !EnsureTarget()) return;
    ShowStart();
    Play(true, nullptr);
}

void TweenFamily::OnDisable() {
    if (!m_started || !m_hasTarget) return;
    // The reset goes first, so a value set by the completing kill is the one that stays.
    ResetWhenDisabled();
    if (tw) tw->Kill(true);
}

void TweenFamily::PlayForaward(Callback func) {
    if (!EnsureTarget()) return;
    if (tw) tw->Kill(true);
    Play(true, std::move(func));
}

void TweenFamily::PlayBackAnim(Callback func) {
    if (!EnsureTarget()) return;
    if (completesBeforeBackward() && tw) tw->Kill(true);
    Play(false, std::move(func));
}

void TweenFamily::Play(bool forward, Callback func) {
    std::vector<tween::TweenerRef> tweens = MakeTweens(forward);
    // Without tweens, func is dropped uncalled and tw keeps the previous tween.
    if (tweens.empty()) return;
    for (const tween::TweenerRef& t : tweens) {
        if (loops != 1)
            t->SetLoops(loops, loopway);
        else
            t->SetLoops(1);
        if (!curve.empty()) t->SetEase(curve);
        if (forward) t->SetDelay(delay);
        t->SetAutoKill(true);
    }
    // BeginForward acts now, whether or not func is given; only what it returns waits for the
    // completion.
    Callback finish = forward ? BeginForward() : Callback();
    if (finish && func)
        tweens.back()->OnComplete([finish = std::move(finish), func = std::move(func)] {
            finish();
            func();
        });
    else if (finish || func)
        tweens.back()->OnComplete(finish ? std::move(finish) : std::move(func));
    tw = tweens.back();
}

bool RectTweenFamily::FindTarget() {
    rect = rectTransform();
    return static_cast<bool>(rect);
}

void RectTweenFamily::ShowStart() {
    if (engine::RectTransform* r = rect.Get()) Set(*r, startValue);
}

void RectTweenFamily::ResetWhenDisabled() {
    engine::RectTransform* r = rect.Get();
    if (std::optional<engine::Vec3> reset = resetValue(); r && reset) Set(*r, *reset);
}

std::vector<tween::TweenerRef> RectTweenFamily::MakeTweens(bool forward) {
    engine::RectTransform* r = rect.Get();
    // The handle can be empty although a target was found earlier; Play then does nothing.
    if (!r) return {};
    return {TweenTo(*r, forward ? endValue : startValue)};
}

}  // namespace keel::shell
