#pragma once
// UGUIDoScale: an endless pulse of its UI element's scale: up to m_to over m_scaleTime, hold
// m_duration, back to m_from over m_scaleTime, hold m_waitTime, again, from the component's start.
//
//   auto* pulse = button->AddComponent<UGUIDoScale>();   // 0.3 + 0.1 + 0.3 + 0.3 s a cycle
//   pulse->updateInfo({1, 1, 1}, {1.1f, 1.1f, 1}, 0.2f, 0, 0.5f);
//
// Main thread only. `quence` shares the running sequence with the tween driver; it ends with
// the component or its element.

#include "platform/engine/component_registry.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/rect_transform.h"
#include "platform/tween/tween.h"
#include "platform/uikit/base_behaviour.h"

namespace keel::shell {

class UGUIDoScale : public uikit::BaseBehaviour {
public:
    engine::Vec3 m_from{1, 1, 1};
    engine::Vec3 m_to{1.2f, 1.2f, 1};
    float m_scaleTime = 0.3f;                              // seconds of each scaling
    float m_duration = 0.1f;                               // hold at m_to
    float m_waitTime = 0.3f;                               // hold at m_from
    engine::Handle<engine::RectTransform> m_imgTransform;  // found at start
    tween::SequenceRef quence;

    // true plays (resumes) the pulse; false pauses it and sets the scale to (1, 1, 1).
    void ShowAnim(bool isShow);
    // Stores the five values, sets the scale to from, and replaces the pulse with a new one.
    void updateInfo(engine::Vec3 from, engine::Vec3 to, float scaleTime, float duration,
                    float waitTime);

    void Start() override;
    void OnDestroy() override;

    static void Reflect(engine::FieldTable<UGUIDoScale>& t);

private:
    void Build();
};

}  // namespace keel::shell
