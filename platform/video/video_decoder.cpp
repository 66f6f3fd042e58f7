// VideoDecoder: the file's demuxer, the video codec and the conversion to RGBA.
#include "platform/video/video_decoder.h"

#include <cmath>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace keel::video {

namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The library's own console messages are silenced: Open and NextFrame report what went wrong.
void QuietLibraryLog() {
    // The level applies to the whole process, so other users of libav in it fall silent too.
    // Decoders may be made on several threads, hence call_once.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace

// Exists only while a file is open: a null m_state is what isOpen reports as closed.
struct VideoDecoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool draining = false;  // the demuxer is done; the codec gives what it holds
    int64_t nextIndex = 0;  // for frames without a timestamp

    // Also runs on a half-built State when Open fails; these calls accept null pointers.
    ~State() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

VideoDecoder::VideoDecoder() {
    QuietLibraryLog();
}
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::isOpen() const {
    return m_state != nullptr;
}

void VideoDecoder::Close() {
    m_state.reset();
    m_info = VideoInfo{};
    m_lastError.clear();
}

// Everything is built in a local State and moved into m_state at the very end, so a failure at any
// step frees the parts made so far and leaves the decoder closed.
bool VideoDecoder::Open(const std::string& path, std::string* error) {
    Close();
    auto s = std::make_unique<State>();
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    int rc = avformat_open_input(&s->format, path.c_str(), nullptr, nullptr);
    if (rc < 0) return fail(AvError(rc));
    // Reads ahead in the file to fill in what its header lacks, such as size or rate. The packets
    // read are kept for av_read_frame, so no picture is lost.
    rc = avformat_find_stream_info(s->format, nullptr);
    if (rc < 0) return fail(AvError(rc));
    s->stream = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (s->stream < 0) return fail("no video stream");
    AVStream* st = s->format->streams[s->stream];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return fail("no decoder for the video codec");
    s->codec = avcodec_alloc_context3(codec);
    s->packet = av_packet_alloc();
    s->frame = av_frame_alloc();
    if (!s->codec || !s->packet || !s->frame) return fail("out of memory");
    // The stream's parameters include codec headers that the decoder may need when it opens, so
    // the copy comes first.
    rc = avcodec_parameters_to_context(s->codec, st->codecpar);
    if (rc >= 0) rc = avcodec_open2(s->codec, codec, nullptr);
    if (rc < 0) return fail(AvError(rc));

    AVRational rate = av_guess_frame_rate(s->format, st, nullptr);
    VideoInfo info;
    info.width = s->codec->width;
    info.height = s->codec->height;
    info.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    if (info.width <= 0 || info.height <= 0 || info.frameRate <= 0)
        return fail("the video stream has no size or frame rate");
    // The stream's own duration is preferred and counted in its time base: 25600 ticks of 1/12800
    // s are 2 s. The container's duration, in AV_TIME_BASE units, is the fallback.
    double seconds = st->duration != AV_NOPTS_VALUE ? st->duration * av_q2d(st->time_base)
                     : s->format->duration != AV_NOPTS_VALUE
                         ? static_cast<double>(s->format->duration) / AV_TIME_BASE
                         : 0;
    // Without a count in the container it is estimated: 2 s at 25 frames per second gives 50. The
    // stream may hold fewer; MoviePlayer lowers its own count when it ends early.
    info.frameCount = st->nb_frames > 0 ? st->nb_frames : std::llround(seconds * info.frameRate);
    if (info.frameCount <= 0) return fail("the video stream has no frames");
    // Derived from the count and not taken from seconds, so that one duration is exactly
    // frameCount frames, which MoviePlayer's loop relies on when it wraps the clock.
    info.duration = static_cast<double>(info.frameCount) / info.frameRate;
    m_info = info;
    m_state = std::move(s);
    return true;
}

// Asks the codec for a picture first and feeds it a packet only when it has none ready, since one
// packet may yield no picture yet and held ones come out later.
const VideoFrame* VideoDecoder::NextFrame() {
    m_lastError.clear();
    if (!m_state) return nullptr;
    State& s = *m_state;
    for (;;) {
        int rc = avcodec_receive_frame(s.codec, s.frame);
        if (rc == 0) break;
        if (rc == AVERROR_EOF) return nullptr;
        if (rc != AVERROR(EAGAIN)) {
            m_lastError = AvError(rc);
            return nullptr;
        }
        // A drained codec gets no more packets, so asking again would loop forever.
        if (s.draining) return nullptr;
        rc = av_read_frame(s.format, s.packet);
        if (rc < 0) {
            if (rc != AVERROR_EOF) m_lastError = AvError(rc);
            s.draining = true;
            // A null packet tells the codec that the input is over, so it gives out the pictures
            // it still holds back for reordering.
            avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        // Packets of other streams, such as sound, are read and dropped.
        if (s.packet->stream_index == s.stream) {
            // A damaged packet is skipped; the codec goes on with the next one.
            avcodec_send_packet(s.codec, s.packet);
        }
        av_packet_unref(s.packet);
    }

    AVStream* st = s.format->streams[s.stream];
    const int64_t pts = s.frame->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE) {
        const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        // Subtracting the start makes the first picture 0 in files whose timestamps begin later:
        // with ticks of 1/12800 s, start 1024 and pts 2560 at 25 frames per second, 1536 ticks are
        // 0.12 s, frame 3.
        m_frame.index = std::llround((pts - start) * av_q2d(st->time_base) * m_info.frameRate);
    } else {
        m_frame.index = s.nextIndex;
    }
    // Follows the timestamps too, so a frame without one continues from its predecessor.
    s.nextIndex = m_frame.index + 1;

    const int w = m_info.width, h = m_info.height;
    // The converter is reused until the source size or format changes. The output keeps the size
    // found by Open, so the pixels still match info() if the stream changes midway.
    s.scaler = sws_getCachedContext(s.scaler, s.frame->width, s.frame->height,
                                    static_cast<AVPixelFormat>(s.frame->format), w, h,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scaler) {
        m_lastError = "can't convert the frame's pixel format";
        av_frame_unref(s.frame);
        return nullptr;
    }
    m_frame.rgba.resize(static_cast<size_t>(w) * h * 4);
    uint8_t* planes[4] = {m_frame.rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {w * 4, 0, 0, 0};
    sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, s.frame->height, planes, strides);
    av_frame_unref(s.frame);
    return &m_frame;
}

bool VideoDecoder::Rewind() {
    if (!m_state) return false;
    State& s = *m_state;
    AVStream* st = s.format->streams[s.stream];
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // BACKWARD picks a key frame at or before the start, since decoding can only begin at one.
    if (av_seek_frame(s.format, s.stream, start, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // Discards pictures from the old position and ends the drained state; without it a codec that
    // had reached the end would go on reporting the end.
    avcodec_flush_buffers(s.codec);
    s.draining = false;
    s.nextIndex = 0;
    return true;
}

}  // namespace keel::video
