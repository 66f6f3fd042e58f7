// UGUIDoScale: the pulse sequence and its controls.
#include "shell/ui/ugui_do_scale.h"

#include "platform/engine/log.h"
#include "platform/tween/target_tweens.h"
#include "platform/tween/tweens.h"

namespace keel::shell {

// Runs a looping grow, hold, shrink, hold sequence on an element's scale. Start finds the rect
// transform and calls Build, which makes the sequence that ShowAnim pauses or resumes; updateInfo
// ends that sequence and builds another from new values. Without a rect transform no sequence is
// made, and ShowAnim has nothing to act on.
void UGUIDoScale::Start() {
    m_imgTransform = rectTransform();
    if (!m_imgTransform)
        engine::Log::Warning("UGUIDoScale on " + gameObject()->name() +
                             ": no rect transform, so nothing pulses");
    Build();
}

void UGUIDoScale::Build() {
    engine::RectTransform* rt = m_imgTransform.Get();
    if (!rt) return;
    quence = tween::Tweens::Sequence();
    // The steps run one after another: with the default fields, growing ends at 0.3 s, the hold at
    // 0.4 s, shrinking at 0.7 s and the second hold at 1.0 s, where the loop starts over.
    quence->Append(tween::TweenScale(rt, m_to, m_scaleTime))
        .AppendInterval(m_duration)
        .Append(tween::TweenScale(rt, m_from, m_scaleTime))
        .AppendInterval(m_waitTime);
    quence->SetLoops(-1).SetTarget(rt).LinkTo(rt);
}

void UGUIDoScale::ShowAnim(bool isShow) {
    if (isShow) {
        if (quence) quence->Play();
        return;
    }
    if (quence) quence->Pause();
    // This changes the element only, not the sequence, which resumes from where it was paused.
    if (engine::RectTransform* rt = m_imgTransform.Get()) rt->setLocalScale({1, 1, 1});
}

void UGUIDoScale::updateInfo(engine::Vec3 from, engine::Vec3 to, float scaleTime, float duration,
                             float waitTime) {
    // The old pulse is paused, then ended: nothing could reach it again.
    if (quence) {
        quence->Pause();
        quence->Kill();
    }
    m_from = from;
    m_to = to;
    m_scaleTime = scaleTime;
    m_duration = duration;
    m_waitTime = waitTime;
    if (!m_imgTransform) m_imgTransform = rectTransform();
    // The sequence's first step has no start value of its own, so setting the scale here makes the
    // first growth begin at from, as in later cycles.
    if (engine::RectTransform* rt = m_imgTransform.Get()) rt->setLocalScale(from);
    Build();
}

void UGUIDoScale::OnDestroy() {
    if (quence) quence->Kill();
}

void UGUIDoScale::Reflect(engine::FieldTable<UGUIDoScale>& t) {
    using engine::Clone;
    using engine::Dump;
    using engine::Save;
    using engine::Script;
    t.Field("m_from", &UGUIDoScale::m_from, Save | Clone | Dump | Script);
    t.Field("m_to", &UGUIDoScale::m_to, Save | Clone | Dump | Script);
    t.Field("m_scaleTime", &UGUIDoScale::m_scaleTime, Save | Clone | Dump | Script);
    t.Field("m_duration", &UGUIDoScale::m_duration, Save | Clone | Dump | Script);
    t.Field("m_waitTime", &UGUIDoScale::m_waitTime, Save | Clone | Dump | Script);
    t.Field("m_imgTransform", &UGUIDoScale::m_imgTransform, Dump | Script);
}

}  // namespace keel::shell
