// PropertyTween: builds the tween its fields describe and answers play, pause and restart.
#include "platform/tween/property_tween.h"

#include "platform/engine/log.h"
#include "platform/engine/rect_transform.h"
#include "platform/tween/target_tweens.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/graphic.h"

namespace keel::tween {
namespace {

// The tween of property on go, or nullptr (logged) when go lacks what it animates.
TweenerRef MakeTween(const PropertyTween& p, engine::GameObject& go) {
    engine::Transform* t = go.transform();
    auto* graphic = go.GetComponent<uikit::Graphic>();
    switch (p.property) {
        case TweenedProperty::LocalPosition:
            return TweenLocalMove(t, p.toVector, p.duration);
        case TweenedProperty::AnchoredPosition:
            // A plain transform makes the cast null, and the case falls out to the warning below.
            if (auto* rect = dynamic_cast<engine::RectTransform*>(t))
                return TweenAnchorPos(rect, {p.toVector.x, p.toVector.y}, p.duration);
            break;
        case TweenedProperty::LocalScale:
            return TweenScale(t, p.toVector, p.duration);
        case TweenedProperty::LocalRotation:
            return TweenLocalRotate(t, p.toVector, p.duration);
        case TweenedProperty::Color:
            if (graphic) return TweenColor(graphic, p.toColor, p.duration);
            break;
        case TweenedProperty::Alpha:
            // The canvas group is tried first, so an object that has both fades its group and
            // leaves the graphic's own colour alone.
            if (auto* group = go.GetComponent<uikit::CanvasGroup>())
                return TweenFade(group, p.toAlpha, p.duration);
            if (graphic) return TweenFade(graphic, p.toAlpha, p.duration);
            break;
    }
    engine::Log::Warning("PropertyTween on " + go.name() +
                         ": nothing to animate (no rect transform, graphic or canvas group)");
    return nullptr;
}

}  // namespace

void PropertyTween::Build(bool play) {
    // The old tween ends before the new one is made, so two never drive the property from here. If
    // none can be made, m_tween stays empty.
    if (m_tween) m_tween->Kill();
    m_tween = nullptr;
    TweenerRef t = gameObject() ? MakeTween(*this, *gameObject()) : nullptr;
    if (!t) return;
    // Without auto-kill a finished tween stays usable, which Play and Restart rely on to run it
    // again.
    t->SetLoops(loops, loopType).SetDelay(delay).SetAutoKill(false);
    if (curve.empty())
        t->SetEase(ease);
    else
        t->SetEase(curve);
    if (!play) t->Pause();
    m_tween = std::move(t);
}

void PropertyTween::Start() {
    // An early Play or Restart counts as much as autoPlay. The flag is then cleared, as it has
    // done its work.
    Build(autoPlay || m_playOnStart);
    m_playOnStart = false;
}

void PropertyTween::Play() {
    if (!m_tween) {
        m_playOnStart = true;
        return;
    }
    // A completed tween has nothing left to play, so it goes back to its beginning.
    if (m_tween->IsComplete())
        m_tween->Restart();
    else
        m_tween->Play();
}

void PropertyTween::Pause() {
    // Withdraws a Play made before Start; autoPlay still applies when Start comes.
    m_playOnStart = false;
    if (m_tween) m_tween->Pause();
}

void PropertyTween::Restart(bool fromHere) {
    if (!m_tween) {
        m_playOnStart = true;
        return;
    }
    // Only the rebuild reads the fields again. After SetDuration(2) on a tween built with 1
    // second, Restart(false) still runs for 1 second and Restart(true) for 2.
    if (fromHere)
        Build(true);
    else
        m_tween->Restart();
}

void PropertyTween::OnEnable() {
    // Resumes only what OnDisable interrupted: a tween that was paused by hand or had finished
    // stays as it was.
    if (m_resumeOnEnable && m_tween) m_tween->Play();
    m_resumeOnEnable = false;
}

void PropertyTween::OnDisable() {
    // Must be read before the pause below, after which the tween no longer counts as playing.
    m_resumeOnEnable = IsPlaying();
    if (m_tween) m_tween->Pause();
}

void PropertyTween::OnDestroy() {
    // The tween drives this object's property, so it has to end with the component; clearing the
    // reference lets a later call find no tween.
    if (m_tween) m_tween->Kill();
    m_tween = nullptr;
}

void PropertyTween::Reflect(engine::FieldTable<PropertyTween>& t) {
    using engine::Clone;
    using engine::Dump;
    using engine::Save;
    using engine::Script;
    t.Enum("property", &PropertyTween::property,
           std::span<const engine::EnumName>(TWEENED_PROPERTY_NAMES), Save | Clone | Dump | Script);
    t.Field("toVector", &PropertyTween::toVector, Save | Clone | Dump | Script);
    t.Field("toColor", &PropertyTween::toColor, Save | Clone | Dump | Script);
    t.Field("toAlpha", &PropertyTween::toAlpha, Save | Clone | Dump | Script);
    // Goes through the setter, unlike the plain fields, so a negative duration from a layout or
    // script becomes 0.
    t.Property("duration", &PropertyTween::Duration, &PropertyTween::SetDuration,
               Save | Clone | Dump | Script);
    t.Enum("ease", &PropertyTween::ease, EaseFieldNames(), Save | Clone | Dump | Script);
    // Saved, cloned and dumped like the rest, but without the Script flag that its neighbours
    // carry.
    t.Field("curve", &PropertyTween::curve, Save | Clone | Dump);
    t.Field("loops", &PropertyTween::loops, Save | Clone | Dump | Script);
    t.Enum("loopType", &PropertyTween::loopType, std::span<const engine::EnumName>(LOOP_TYPE_NAMES),
           Save | Clone | Dump | Script);
    t.Field("delay", &PropertyTween::delay, Save | Clone | Dump | Script);
    t.Field("autoPlay", &PropertyTween::autoPlay, Save | Clone | Dump | Script);
}

void RegisterPropertyTween() {
    engine::ComponentRegistry::Instance().Register<PropertyTween>("PropertyTween");
}

}  // namespace keel::tween
