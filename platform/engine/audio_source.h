#pragma once
// AudioSource: a component that plays an AudioClip through the engine's audio mixer.
//
//   auto* src = go->AddComponent<AudioSource>();
//   src->setClip(clip);  src->loop = true;  src->volume = 0.5f;
//   src->Play();                 // isPlaying() until the clip's end (never, while looping)
//   src->PlayOnce(click, 0.8f);  // an extra voice of another clip; Stop() ends it too
//
// Playback advances with the engine's unscaled clock, one step per frame, so is-playing and the
// end of a clip are the same with a sound device, with the silent driver and on a manual clock.
// Registered as "AudioSource" (fields clip, loop, volume, pitch, mute, autoPlay; autoPlay starts
// the clip whenever the source becomes enabled and active). Disabling a source stops it. The clip
// stays owned by its bundle; the reference is weak. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/component_registry.h"

namespace keel::engine {

class AudioSource final : public ScriptComponent {
public:
    AssetPath<AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;  // 0..1, clamped when mixed
    float pitch = 1.0f;   // playback speed, 0 (frozen) .. 3
    bool mute = false;
    bool autoPlay = false;

    AudioClip* getClip() const { return clip.Get(); }
    void setClip(AudioClip* c);

    // From the start of the clip; a playing source restarts. Nothing plays without a clip.
    void Play();
    // Stops the clip and every one-shot voice; the position returns to the start.
    void Stop();
    // Holds the position; Resume continues from it. Pause acts only while playing, Resume only
    // while paused.
    void Pause();
    void Resume();
    // Whether the clip plays (paused counts as not playing).
    bool isPlaying() const { return m_state == State::Playing; }
    bool isPaused() const { return m_state == State::Paused; }
    // Seconds into the clip.
    float time() const;
    // Plays c once more beside whatever this source plays, at volume * volumeScale.
    void PlayOnce(AudioClip* c, float volumeScale = 1.0f);
    // One-shot voices still sounding.
    int onceCount() const { return static_cast<int>(m_once.size()); }

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(FieldTable<AudioSource>& t);

private:
    friend class AudioMixer;
    enum class State : uint8_t { Stopped, Playing, Paused };
    struct Voice {
        Handle<AudioClip> clip;
        double cursor = 0;  // frames into the clip
        float gain = 1;
        int heldFrame = -1;  // the frame it started in: it sounds from the next mix on
    };
    void Enlist();
    State m_state = State::Stopped;
    double m_cursor = 0;   // frames into the main clip
    int m_heldFrame = -1;  // the frame the clip started or resumed in
    std::vector<Voice> m_once;
    bool m_enlisted = false;  // in the mixer's list of sounding sources
};

}  // namespace keel::engine
