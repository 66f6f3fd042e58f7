// TweenAnimationUtil: forwards the script controls to the element's PropertyTween.
#include "shell/ui/tween_animation_util.h"

#include <string>

#include "platform/engine/log.h"

namespace keel::shell {

// Passes script controls on to the PropertyTween of the same object, held by a handle. The
// controls get it through Target, which looks the component up again when the handle is empty and
// logs the control's name if there is still none. A null result makes the control a no-op.
void TweenAnimationUtil::Start() {
    propertyTween = GetComponent<tween::PropertyTween>();
}

tween::PropertyTween* TweenAnimationUtil::Target(const char* operation) {
    // Also covers a tween component added after Start, when the first lookup found nothing.
    if (!propertyTween) propertyTween = GetComponent<tween::PropertyTween>();
    tween::PropertyTween* t = propertyTween.Get();
    if (!t)
        engine::Log::Warning(std::string("TweenAnimationUtil.") + operation + ": " +
                             (gameObject() ? gameObject()->name() : std::string("?")) +
                             " has no PropertyTween");
    return t;
}

void TweenAnimationUtil::DOPlay() {
    if (auto* t = Target("DOPlay")) t->Play();
}

void TweenAnimationUtil::DOPause() {
    if (auto* t = Target("DOPause")) t->Pause();
}

void TweenAnimationUtil::DORest(bool rest) {
    if (auto* t = Target("DORest")) t->Restart(rest);
}

void TweenAnimationUtil::putTempDuration(float time) {
    if (auto* t = Target("putTempDuration")) {
        // The duration is set before the restart so that the new run uses it.
        t->SetDuration(time);
        t->Restart(true);
    }
}

float TweenAnimationUtil::loadTempDuration() {
    auto* t = Target("loadTempDuration");
    // A 0 can therefore also mean that no tween was found.
    return t ? t->Duration() : 0;
}

void TweenAnimationUtil::Reflect(engine::FieldTable<TweenAnimationUtil>& t) {
    t.Field("propertyTween", &TweenAnimationUtil::propertyTween, engine::Dump | engine::Script);
}

}  // namespace keel::shell
