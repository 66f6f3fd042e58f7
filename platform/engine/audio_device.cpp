// AudioDevice: SDL2 audio output in queue mode, falling back to the silent driver.
#include "platform/engine/audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/engine/log.h"

namespace keel::engine {
namespace {

// Whether any real output could open: a sound server's socket or an ALSA playback device. Without
// one, probing the real drivers only makes the sound library print its errors on stderr, so the
// silent driver is taken at once. A driver named in SDL_AUDIODRIVER is always tried.
bool OutputMayExist() {
    namespace fs = std::filesystem;
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return true;
    std::error_code ec;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        if (fs::exists(fs::path(runtime) / "pulse" / "native", ec) ||
            fs::exists(fs::path(runtime) / "pipewire-0", ec))
            return true;
    }
    for (fs::directory_iterator it("/dev/snd", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("pcmC") && name.ends_with("p")) return true;
    }
    return false;
}

}  // namespace

bool AudioDevice::TryOpen(int rate) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    m_subsystem = true;
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr;  // queue mode: the mixer pushes blocks
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
        return false;
    }
    const char* name = SDL_GetCurrentAudioDriver();
    m_driver = name ? name : "";
    m_rate = rate;
    SDL_PauseAudioDevice(m_device, 0);
    Log::Info("Audio output through the '" + m_driver + "' driver");
    return true;
}

bool AudioDevice::Open(int rate) {
    if (m_device) return true;
    std::string why = "no sound server or playback device";
    if (OutputMayExist()) {
        if (TryOpen(rate)) return true;
        why = SDL_GetError();
    }
    // The silent driver is never chosen by SDL on its own; it is the headless fallback.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    bool opened = TryOpen(rate);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!opened) {
        Log::Warning("Audio: no audio device, not even the silent driver, opens: " + why + "; " +
                     SDL_GetError());
    }
    return opened;
}

void AudioDevice::Close() {
    if (m_device) SDL_CloseAudioDevice(m_device);
    m_device = 0;
    if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_subsystem = false;
    m_driver.clear();
}

void AudioDevice::Queue(std::span<const float> block) {
    if (!m_device || block.empty()) return;
    const size_t frameBytes = 2 * sizeof(float);
    const size_t cap = static_cast<size_t>(MAX_QUEUED_SECONDS * m_rate) * frameBytes;
    size_t queued = SDL_GetQueuedAudioSize(m_device);
    if (queued == 0) {
        // Starting, or the frames came late: a little silence first, so that frames arriving
        // at an uneven pace do not leave the device short in the middle of a sound.
        const std::vector<float> lead(static_cast<size_t>(LEAD_SECONDS * m_rate) * 2, 0.0f);
        SDL_QueueAudio(m_device, lead.data(), static_cast<uint32_t>(lead.size() * sizeof(float)));
        queued = lead.size() * sizeof(float);
    }
    if (queued >= cap) return;
    size_t bytes = std::min(block.size_bytes(), (cap - queued) / frameBytes * frameBytes);
    SDL_QueueAudio(m_device, block.data(), static_cast<uint32_t>(bytes));
}

}  // namespace keel::engine
