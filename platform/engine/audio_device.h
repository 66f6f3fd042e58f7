#pragma once
// AudioDevice: the sound output, SDL2's default audio device, or SDL2's silent "dummy" driver
// when no device opens (no sound card, a headless machine). The mixer hands it finished blocks;
// it never asks for samples, so the device's own timing decides nothing in the engine.
//
//   AudioDevice dev;
//   if (dev.Open(48000)) dev.Queue(block);   // float stereo, interleaved
//   dev.driver();                            // "pulseaudio", "alsa", "dummy", ...
//
// The environment's SDL_AUDIODRIVER picks the driver as SDL documents. Main thread only (SDL's
// device thread drains the queue by itself).

#include <cstdint>
#include <span>
#include <string>

namespace keel::engine {

class AudioDevice {
public:
    AudioDevice() = default;
    ~AudioDevice() { Close(); }
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens a stereo float device at `rate`; false (after logging a warning) when not even the
    // silent driver opens.
    bool Open(int rate);
    void Close();
    bool isOpen() const { return m_device != 0; }
    const std::string& driver() const { return m_driver; }

    // Queues a block of interleaved stereo frames. Frames beyond MAX_QUEUED_SECONDS of backlog
    // are dropped: a clock that runs ahead of real time (a manual clock, a long frame) must not
    // grow the queue without bound or delay later sounds.
    void Queue(std::span<const float> block);
    static constexpr double MAX_QUEUED_SECONDS = 0.25;
    // Silence queued ahead of a block that finds the queue empty.
    static constexpr double LEAD_SECONDS = 0.05;

private:
    bool TryOpen(int rate);
    uint32_t m_device = 0;
    int m_rate = 0;
    bool m_subsystem = false;  // SDL's audio subsystem is initialised by us
    std::string m_driver;
};

}  // namespace keel::engine
