// Animator: named states over clips of given lengths, time kept per frame, loop ends reported.
#include "platform/engine/animator.h"

#include <cmath>

#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace keel::engine {

AnimatorController Animator::runtimeAnimatorController() const {
    AnimatorController controller;
    controller.animationClips.reserve(clipNames.size());
    for (size_t i = 0; i < clipNames.size(); ++i)
        controller.animationClips.push_back(
            {clipNames[i], i < clipLengths.size() ? clipLengths[i] : 0.0f});
    return controller;
}

void Animator::SetClips(const std::vector<AnimationClip>& clips) {
    clipNames.clear();
    clipLengths.clear();
    for (const AnimationClip& clip : clips) {
        clipNames.push_back(clip.name);
        clipLengths.push_back(clip.length);
    }
}

float Animator::LengthOf(std::string_view state) const {
    for (size_t i = 0; i < clipNames.size(); ++i)
        if (clipNames[i] == state) return i < clipLengths.size() ? clipLengths[i] : 0.0f;
    return -1;
}

bool Animator::Play(std::string_view state) {
    const float length = LengthOf(state);
    if (length < 0) {
        Log::Warning("Animator on " + gameObject()->name() + ": no state named \"" +
                     std::string(state) + "\"");
        return false;
    }
    m_state = std::string(state);
    m_length = length;
    m_time = 0;
    m_loops = 0;
    m_defaultPlayed = true;
    return true;
}

float Animator::normalizedTime() const {
    if (m_state.empty()) return 0;
    return m_length > 0 ? static_cast<float>(m_time / m_length) : static_cast<float>(m_loops);
}

int Animator::AddStateEndListener(std::function<void(const std::string&)> listener) {
    m_listeners.emplace_back(m_nextListener, std::move(listener));
    return m_nextListener++;
}

void Animator::RemoveStateEndListener(int id) {
    std::erase_if(m_listeners, [id](const auto& l) { return l.first == id; });
}

void Animator::OnEnable() {
    if (!m_defaultPlayed && !defaultState.empty()) Play(defaultState);
}

void Animator::Update() {
    if (m_state.empty()) return;
    m_time += static_cast<double>(Time::deltaTime()) * speed;
    // A clip of length 0 ends on every frame it plays.
    const int loops = m_length > 0 ? static_cast<int>(std::floor(m_time / m_length + 1e-9))
                                   : m_loops + 1;
    if (loops <= m_loops) return;
    m_loops = loops;
    const std::string state = m_state;  // a listener may play another state
    auto listeners = m_listeners;       // or add and remove listeners
    for (auto& [id, listener] : listeners) listener(state);
}

}  // namespace keel::engine
