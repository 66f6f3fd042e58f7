#pragma once
// Animator: a stand-in for the engine's state-machine animator. Its controller is a list of
// named states, each playing the clip of the same name for a given length; nothing is drawn,
// only time is kept.
//
//   anim->SetClips({{"open", 0.5f}, {"idle", 1.0f}});  // or "clipNames"/"clipLengths" in a layout
//   anim->Play("open");                                // from the start, this frame
//   anim->AddStateEndListener([](const std::string& s) { ... });  // each time a loop ends
//
// A playing state loops; each time its clip ends (the frame whose time reaches a multiple of the
// length) the state-end listeners hear it, in the Update of that frame. Reflected as "Animator".
// Main thread only; the animator owns its controller.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/component_registry.h"

namespace keel::engine {

// One clip of the controller: its name (the state that plays it) and length in seconds.
struct AnimationClip {
    std::string name;
    float length = 0;
};

// The controller: its clips in order, as the animator's fields give them.
struct AnimatorController {
    std::vector<AnimationClip> animationClips;
};

class Animator final : public ScriptComponent {
public:
    // The controller's clips: clipNames[i] lasts clipLengths[i] seconds (a missing length is 0).
    std::vector<std::string> clipNames;
    std::vector<float> clipLengths;
    // The state played when the animator is first enabled; "" for none.
    std::string defaultState;
    float speed = 1;

    AnimatorController runtimeAnimatorController() const;
    void SetClips(const std::vector<AnimationClip>& clips);

    // Starts the state from its beginning; logs a warning and keeps the current state when no
    // clip has that name.
    bool Play(std::string_view state);
    const std::string& currentState() const { return m_state; }
    // Seconds played of the current state (all loops), and the loops completed.
    double stateTime() const { return m_time; }
    int completedLoops() const { return m_loops; }
    // The current state's time in clip lengths (1.5 = halfway through the second loop).
    float normalizedTime() const;

    int AddStateEndListener(std::function<void(const std::string& state)> listener);
    void RemoveStateEndListener(int id);

    void OnEnable() override;
    void Update() override;

    static void Reflect(FieldTable<Animator>& t) {
        t.Field("clipNames", &Animator::clipNames, Save | Clone | Dump);
        t.Field("clipLengths", &Animator::clipLengths, Save | Clone | Dump);
        t.Field("defaultState", &Animator::defaultState, Save | Clone | Dump | Script);
        t.Field("speed", &Animator::speed, Save | Clone | Dump | Script);
    }

private:
    float LengthOf(std::string_view state) const;  // -1 when no clip has that name

    std::string m_state;
    float m_length = 0;
    double m_time = 0;
    int m_loops = 0;
    bool m_defaultPlayed = false;
    int m_nextListener = 1;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> m_listeners;
};

}  // namespace keel::engine
