#pragma once
// MoviePlayer: plays a video file into its target FrameTexture as the engine clock advances,
// decoding on the main thread up to the frame due; a TextureImage beside it shows the target.
//   mp->source = path; mp->Play();   // opens on the next Update: frameCount() 0 until then
//   mp->frame() == mp->frameCount() - 1 && !mp->isPlaying()   // ended on the last frame
// A file it can't play is logged once per source and leaves frameCount() at 0. Registered as
// "MoviePlayer" (source, autoStart, loop, speed, waitFirstFrame). Main thread only; the player
// owns its decoder and target texture.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/component_registry.h"
#include "platform/engine/frame_texture.h"

namespace keel::video {

class VideoDecoder;

class MoviePlayer final : public engine::ScriptComponent {
public:
    MoviePlayer();
    ~MoviePlayer() override;

    std::string source;          // the video file's path
    bool autoStart = false;      // play by itself on the first frame after being enabled
    bool loop = false;           // start again after the last frame
    float speed = 1.0f;          // playback speed (0 holds the picture, negative taken as 0)
    bool waitFirstFrame = true;  // the clock starts with the first picture, not at Play

    // Starts playback from the first frame, or resumes a paused player.
    void Play();
    // Holds the picture and the position; Play resumes.
    void Pause();
    // Ends playback; the picture stays and the next Play starts from the first frame.
    void Stop();

    // From Play until the end (when not looping), Stop or Pause; preparing counts as playing.
    bool isPlaying() const { return m_state == State::Preparing || m_state == State::Playing; }
    bool isPaused() const { return m_state == State::Paused; }
    // The file is open and its stream information known.
    bool isPrepared() const { return m_info.frameCount > 0; }
    // Frames in the video; 0 until the file is open.
    int64_t frameCount() const { return m_info.frameCount; }
    // The index of the picture in the target, -1 before the first.
    int64_t frame() const { return m_frame; }
    // Frames per second, width and height in pixels, length in seconds: 0 until known.
    double frameRate() const { return m_info.frameRate; }
    int width() const { return m_info.width; }
    int height() const { return m_info.height; }
    double length() const { return m_info.duration; }
    // Seconds of video played.
    double time() const { return m_time; }

    engine::FrameTexture* target() const { return m_target.get(); }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void Reflect(engine::FieldTable<MoviePlayer>& t);

private:
    enum class State : uint8_t { Stopped, Preparing, Playing, Paused };
    struct Info {
        int64_t frameCount = 0;
        double frameRate = 0;
        int width = 0;
        int height = 0;
        double duration = 0;
    };
    // Opens the source if it is not open yet; false (logged once) when it can't be played.
    bool Prepare();
    // Decodes up to frame index target and shows the last picture decoded; false at the end of
    // the stream (or a decoding error, logged) before reaching it.
    bool DecodeTo(int64_t target);
    void ShowInImage();
    // The frame due at that many seconds into the video.
    int64_t FrameAt(double seconds) const;
    void Fail(const std::string& why);

    std::unique_ptr<VideoDecoder> m_decoder;
    std::unique_ptr<engine::FrameTexture> m_target;
    std::string m_openSource;      // the source the decoder holds
    std::string m_reportedSource;  // the last source whose failure was logged
    Info m_info;
    State m_state = State::Stopped;
    double m_time = 0;
    int64_t m_frame = -1;
    int64_t m_decoded = -1;  // the index of the decoder's last frame, -1 at the start
    bool m_startPending = false;
};

// Adds MoviePlayer to the component registry; again is harmless.
void RegisterVideoComponents();

}  // namespace keel::video
