#pragma once
// AudioMixer: the engine service that plays every sounding AudioSource. Once a frame, after
// LateUpdate, it mixes the stretch of unscaled time that passed since the previous frame into
// one stereo block, advancing each source by exactly that time, and hands the block to the
// AudioDevice. A source started during a frame sounds from that frame's time on, so a clip of
// length L played at time t reports isPlaying() until the first frame at or after t + L.
//
//   AudioMixer* mixer = AudioMixer::Current();     // nullptr outside a running engine
//   mixer->SetCapture(true);  engine.Tick();  mixer->captured();   // the frames mixed
//
// The device opens when the first source plays. Main thread only. The engine owns the mixer; the
// mixer holds sources by handle, so a destroyed source simply drops out.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/audio_device.h"
#include "platform/engine/object.h"
#include "platform/engine/subsystem.h"

namespace keel::engine {

class AudioSource;

class AudioMixer final : public Subsystem {
public:
    static constexpr int OUTPUT_RATE = 48000;  // frames a second, stereo

    AudioMixer();
    static AudioMixer* Current();

    void Stop() override;
    void AfterLateUpdate() override;

    // Sources that play or have one-shot voices.
    int soundingCount() const { return static_cast<int>(m_sources.size()); }
    // The output driver in use ("" before the first sound, or when none opened).
    const std::string& driver() const { return m_device.driver(); }
    // While on, every mixed block is also appended to captured() (interleaved stereo).
    void SetCapture(bool on) { m_capture = on; }
    const std::vector<float>& captured() const { return m_captured; }
    void ClearCapture() { m_captured.clear(); }

    // Internal to AudioSource: the source sounds from now on.
    void Enlist(AudioSource* source);

private:
    void Advance(AudioSource& source, float* block, int frames);
    std::vector<Handle<AudioSource>> m_sources;
    std::vector<float> m_block;
    std::vector<float> m_captured;
    int64_t m_mixedUntil = -1;  // output frame the last block ended at; -1 before the first
    AudioDevice m_device;
    bool m_deviceTried = false;
    bool m_capture = false;
};

}  // namespace keel::engine
