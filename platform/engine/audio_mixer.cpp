// AudioMixer: per-frame advance and mix of the sounding sources, in blocks, to the device.
#include "platform/engine/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/audio_mix.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"

namespace keel::engine {
namespace {

// Upper limit of one mixing pass. A longer stretch is split, so 10000 frames go out as blocks of
// 4096, 4096 and 1808.
constexpr int BLOCK_FRAMES = 4096;
const SubsystemRegistration<AudioMixer> AUDIO_REGISTERED;

// Blocks are cut between rounded absolute times rather than rounded frame lengths, so rounding
// errors never add up: 2 s is frame 96000 however many ticks led there.
int64_t OutputFrameAt(double seconds) {
    return std::llround(seconds * AudioMixer::OUTPUT_RATE);
}

}  // namespace

AudioMixer::AudioMixer() : Subsystem("Audio", SubsystemOrder::AUDIO, AFTER_LATE_UPDATE) {}

AudioMixer* AudioMixer::Current() {
    Engine* engine = Engine::Current();
    return engine ? engine->FindSubsystem<AudioMixer>() : nullptr;
}

// Clearing m_enlisted on each live source lets a later Play enlist it again; the other resets
// allow a new device attempt and a fresh start of the timeline.
void AudioMixer::Stop() {
    for (const Handle<AudioSource>& h : m_sources)
        if (AudioSource* s = h.Get()) s->m_enlisted = false;
    m_sources.clear();
    m_device.Close();
    m_deviceTried = false;
    m_mixedUntil = -1;
}

void AudioMixer::Enlist(AudioSource* source) {
    m_sources.emplace_back(source);
    source->m_enlisted = true;
    if (!m_deviceTried) {
        // Set before the attempt, so a device that fails to open is not retried on every
        // enlistment, only after Stop.
        m_deviceTried = true;
        m_device.Open(OUTPUT_RATE);
    }
}

void AudioMixer::Advance(AudioSource& s, float* block, int frames) {
    const int frame = Time::frameCount();
    const float gain = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
    const float pitch = std::clamp(s.pitch, 0.0f, 3.0f);
    // The stretch being mixed lies before the current frame's time, so a clip started or resumed
    // in this frame waits for the next mix.
    if (s.m_state == AudioSource::State::Playing && s.m_heldFrame != frame) {
        AudioClip* clip = s.getClip();
        if (!clip) {
            s.Stop();  // its bundle let go of the clip
        } else {
            VoiceCursor v{clip->pcm(), clip->channels(), s.m_cursor,
                          StepFor(clip->frequency(), OUTPUT_RATE, pitch)};
            bool more = MixVoice(v, gain, s.loop, block, frames);
            s.m_cursor = v.position;
            if (!more) {
                s.m_state = AudioSource::State::Stopped;
                s.m_cursor = 0;
            }
        }
    }
    // Returning here freezes the one-shot voices together with the paused clip.
    if (s.m_state == AudioSource::State::Paused) return;
    for (size_t i = 0; i < s.m_once.size();) {
        AudioSource::Voice& once = s.m_once[i];
        AudioClip* clip = once.clip.Get();
        // A voice held in its starting frame stays in the list, while one whose clip is gone is
        // erased.
        bool more = clip != nullptr;
        if (clip && once.heldFrame != frame) {
            VoiceCursor v{clip->pcm(), clip->channels(), once.cursor,
                          StepFor(clip->frequency(), OUTPUT_RATE, pitch)};
            more = MixVoice(v, gain * once.gain, false, block, frames);
            once.cursor = v.position;
        }
        if (more) {
            ++i;
        } else {
            s.m_once.erase(s.m_once.begin() + static_cast<ptrdiff_t>(i));
        }
    }
}

void AudioMixer::AfterLateUpdate() {
    const int64_t until = OutputFrameAt(Time::unscaledTime());
    // The first mix reaches back one frame: at 2 s with a delta of 1/60 s it covers frames 95200
    // to 96000.
    int64_t from =
        m_mixedUntil >= 0 ? m_mixedUntil : until - OutputFrameAt(Time::unscaledDeltaTime());
    // Moved on even when nothing sounds, so a source that starts after silence doesn't replay the
    // idle time.
    m_mixedUntil = until;
    // Must precede the loop, which dereferences every handle unchecked.
    std::erase_if(m_sources, [](const Handle<AudioSource>& h) { return !h.Get(); });
    while (from < until && (!m_sources.empty() || m_capture)) {
        const int frames = static_cast<int>(std::min<int64_t>(until - from, BLOCK_FRAMES));
        m_block.assign(static_cast<size_t>(2 * frames), 0.0f);
        for (const Handle<AudioSource>& h : m_sources) Advance(*h.Get(), m_block.data(), frames);
        ClampBlock(m_block);
        m_device.Queue(m_block);
        if (m_capture) m_captured.insert(m_captured.end(), m_block.begin(), m_block.end());
        from += frames;
    }
    // Paused sources stay listed because Resume does not enlist them again.
    std::erase_if(m_sources, [](const Handle<AudioSource>& h) {
        AudioSource* s = h.Get();
        if (s->isPlaying() || s->isPaused() || !s->m_once.empty()) return false;
        s->m_enlisted = false;
        return true;
    });
}

}  // namespace keel::engine
