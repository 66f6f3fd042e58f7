// AudioSource: play state, position and one-shot voices; the mixer advances and sounds them.
#include "platform/engine/audio_source.h"

#include "platform/engine/audio_mixer.h"
#include "platform/engine/time.h"

namespace keel::engine {

void AudioSource::Reflect(FieldTable<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip, Save | Clone | Dump | Script);
    t.Field("loop", &AudioSource::loop, Save | Clone | Dump | Script);
    t.Field("volume", &AudioSource::volume, Save | Clone | Dump | Script);
    t.Field("pitch", &AudioSource::pitch, Save | Clone | Dump | Script);
    t.Field("mute", &AudioSource::mute, Save | Clone | Dump | Script);
    t.Field("autoPlay", &AudioSource::autoPlay, Save | Clone | Dump | Script);
}

void AudioSource::setClip(AudioClip* c) {
    clip.asset = c;
    clip.path = c ? c->name() : "";
}

// Restarts from any state, paused included, and leaves running one-shot voices alone. The frame
// stamp makes the mixer skip the clip until the next frame's mix.
void AudioSource::Play() {
    if (!getClip()) return;
    m_cursor = 0;
    m_state = State::Playing;
    m_heldFrame = Time::frameCount();
    Enlist();
}

void AudioSource::Stop() {
    m_state = State::Stopped;
    m_cursor = 0;
    m_once.clear();
}

void AudioSource::Pause() {
    if (m_state == State::Playing) m_state = State::Paused;
}

// The new stamp keeps the time before this call from being played. No Enlist is needed, since the
// mixer keeps paused sources in its list.
void AudioSource::Resume() {
    if (m_state != State::Paused) return;
    m_state = State::Playing;
    m_heldFrame = Time::frameCount();
}

// The cursor counts frames at the clip's own rate, so 22050 in a 44100 Hz clip gives 0.5 s at any
// pitch.
float AudioSource::time() const {
    const AudioClip* c = getClip();
    return c && c->frequency() > 0 ? static_cast<float>(m_cursor / c->frequency()) : 0.0f;
}

// Only volumeScale is stored; the source's volume, mute and pitch are applied at each mix, so
// later changes reach voices already sounding.
void AudioSource::PlayOnce(AudioClip* c, float volumeScale) {
    if (!c) return;
    m_once.push_back({c, 0.0, volumeScale, Time::frameCount()});
    Enlist();
}

void AudioSource::OnEnable() {
    if (autoPlay) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

// The flag prevents a second list entry, which would advance the source twice per block. Without a
// mixer it stays false, and a later Play tries again.
void AudioSource::Enlist() {
    if (m_enlisted) return;
    if (AudioMixer* mixer = AudioMixer::Current()) mixer->Enlist(this);
}

}  // namespace keel::engine
