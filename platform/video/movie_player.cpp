// MoviePlayer: play state, the clock, decoding up to the clock's frame and the end of the video.
#include "platform/video/movie_player.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/uikit/texture_image.h"
#include "platform/video/video_decoder.h"

namespace keel::video {

// Only the five settings are listed. The play state, the clock and the frame indices stay out, so
// the field table carries no playback position.
void MoviePlayer::Reflect(engine::FieldTable<MoviePlayer>& t) {
    using namespace engine;
    t.Field("source", &MoviePlayer::source, Save | Clone | Dump | Script);
    t.Field("autoStart", &MoviePlayer::autoStart, Save | Clone | Dump | Script);
    t.Field("loop", &MoviePlayer::loop, Save | Clone | Dump | Script);
    t.Field("speed", &MoviePlayer::speed, Save | Clone | Dump | Script);
    t.Field("waitFirstFrame", &MoviePlayer::waitFirstFrame, Save | Clone | Dump | Script);
}

void RegisterVideoComponents() {
    engine::ComponentRegistry::Instance().Register<MoviePlayer>("MoviePlayer");
}

MoviePlayer::MoviePlayer()
    : m_decoder(std::make_unique<VideoDecoder>()),
      m_target(std::make_unique<engine::FrameTexture>("MoviePlayer target")) {}

MoviePlayer::~MoviePlayer() = default;

// Changes state only; the file is opened and the first picture decoded by the next Update. A
// paused player keeps m_time and goes on from there, a call while already playing does nothing,
// and a stopped one starts again at 0.
void MoviePlayer::Play() {
    if (m_state == State::Paused) {
        m_state = State::Playing;
        return;
    }
    if (isPlaying()) return;
    m_state = State::Preparing;
    m_time = 0;
}

void MoviePlayer::Pause() {
    if (m_state == State::Playing) m_state = State::Paused;
}

// Leaves the decoder open and m_decoded as it was, which is how Prepare later knows that it must
// rewind.
void MoviePlayer::Stop() {
    m_state = State::Stopped;
    m_time = 0;
}

void MoviePlayer::OnEnable() {
    // The start waits for Update, so a Play called in between wins: autoStart acts only on a
    // player that is still Stopped.
    m_startPending = true;
}

void MoviePlayer::OnDisable() {
    m_startPending = false;
    Stop();
}

void MoviePlayer::Update() {
    if (m_startPending) {
        m_startPending = false;
        if (autoStart && m_state == State::Stopped) Play();
    }
    const double step = engine::Time::unscaledDeltaTime() * std::max(0.0f, speed);
    if (m_state == State::Preparing) {
        // Without waitFirstFrame this step already counts: at 25 frames per second a step of 0.1 s
        // makes frame 2 the first picture shown, and frames 0 and 1 are decoded but skipped.
        if (!waitFirstFrame) m_time += step;
        if (!Prepare()) {
            m_state = State::Stopped;
            return;
        }
        m_state = State::Playing;
        // The clamp needs frameCount of at least 1, which a successful Prepare ensures. A first
        // step longer than the video lands on its last picture.
        if (!DecodeTo(std::clamp<int64_t>(FrameAt(m_time), 0, m_info.frameCount - 1))) Stop();
        return;
    }
    if (m_state != State::Playing) return;
    m_time += step;
    // Carries the overshoot into the next round: with 50 frames at 25 per second, 2.04 s is frame
    // 51 and becomes 0.04 s, frame 1.
    if (loop && FrameAt(m_time) >= m_info.frameCount) {
        while (FrameAt(m_time) >= m_info.frameCount) m_time -= m_info.duration;
        // FrameAt rounds up slightly early, so the subtraction can end just below zero: 1.99997 s
        // already counts as frame 50 of a 2 s video.
        m_time = std::max(0.0, m_time);
        if (!m_decoder->Rewind()) {
            Fail("can't return to the start");
            Stop();
            return;
        }
        // DecodeTo compares against this index; left at the old value, it would take the early
        // frames as already decoded and keep the old picture.
        m_decoded = -1;
    }
    const int64_t target = FrameAt(m_time);
    const bool ended = target >= m_info.frameCount;
    if (!DecodeTo(std::min(target, m_info.frameCount - 1)) || ended) {
        // Held on the last picture: frame() stays frameCount() - 1.
        m_state = State::Stopped;
        m_time = 0;
    }
}

// At 25 frames per second, 0.1199999 s gives 2.9999975 + 0.001 and so frame 3, where a plain floor
// would give 2.
int64_t MoviePlayer::FrameAt(double seconds) const {
    // Within a thousandth of a frame counts as there: the clock's steps are rounded floats.
    return static_cast<int64_t>(std::floor(seconds * m_info.frameRate + 1e-3));
}

bool MoviePlayer::Prepare() {
    if (!m_decoder->isOpen() || m_openSource != source) {
        m_info = Info{};
        m_frame = m_decoded = -1;
        std::string error;
        if (!m_decoder->Open(source, &error)) {
            m_openSource.clear();
            Fail(error);
            return false;
        }
        m_openSource = source;
        const VideoInfo& vi = m_decoder->info();
        m_info = {vi.frameCount, vi.frameRate, vi.width, vi.height, vi.duration};
        return true;
    }
    // A decoder that has given no frame since it was opened needs no seek, so a file that can't
    // seek still plays once.
    if (m_decoded >= 0 && !m_decoder->Rewind()) {
        Fail("can't return to the start");
        return false;
    }
    m_decoded = -1;
    return true;
}

// Pictures passed on the way are decoded and dropped: from m_decoded 3 to target 6, frames 4, 5
// and 6 are read but only 6 reaches the texture. A target already reached decodes nothing and
// returns true.
bool MoviePlayer::DecodeTo(int64_t target) {
    const VideoFrame* last = nullptr;
    while (m_decoded < target) {
        const VideoFrame* f = m_decoder->NextFrame();
        if (!f) {
            const std::string error = m_decoder->lastError();
            if (m_decoded < 0) {
                // Not one picture: the file can't be played after all.
                Fail(error.empty() ? "the video holds no picture" : error);
                m_decoder->Close();
                m_openSource.clear();
                m_info = Info{};
                return false;
            }
            if (!error.empty()) Fail(error);
            // The stream ended early: its last picture is its last frame.
            m_info.frameCount = m_decoded + 1;
            break;
        }
        m_decoded = f->index;
        last = f;
    }
    if (last) {
        m_target->Write(m_info.width, m_info.height, last->rgba);
        m_frame = last->index;
        ShowInImage();
    }
    return m_decoded >= target;
}

void MoviePlayer::ShowInImage() {
    auto* view = gameObject()->GetComponent<uikit::TextureImage>();
    // A texture already set on the image is left alone.
    if (view && !view->texture()) view->setTexture(m_target.get());
}

void MoviePlayer::Fail(const std::string& why) {
    if (m_reportedSource == source) return;
    m_reportedSource = source;
    engine::Log::Warning("MoviePlayer: can't play \"" + source + "\": " + why);
}

}  // namespace keel::video
