// WritePatternClip: the generated pictures and their MPEG-4 encoding into an MP4 file.
#include "platform/video/pattern_clip.h"

#include <array>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace keel::video {

namespace {

// Digits 0-9 as 3x5 cells, one row per 3 bits (top row first, left cell the high bit).
constexpr std::array<std::array<uint8_t, 5>, 10> DIGITS = {{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

// Paints a grey rectangle, cut to the picture's edges, so callers may pass one that sticks out.
// Alpha is not touched; PatternFrame has set it to 255 before.
void Fill(std::vector<uint8_t>& rgba, int width, int x0, int y0, int w, int h, uint8_t v,
          int height) {
    for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = p[1] = p[2] = v;
        }
}

// Holds the libav objects of one WritePatternClip call, so each early return there releases
// whatever exists by then. The stream belongs to format and is not freed on its own.
struct Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    AVStream* stream = nullptr;

    ~Encoder() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        // avformat_free_context does not close the output file, so that comes first. After a
        // successful write pb is already null.
        if (format && format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }

    // Sends frame f (nullptr: the end) and writes every packet the codec gives back.
    int Send(AVFrame* f) {
        int rc = avcodec_send_frame(codec, f);
        if (rc < 0) return rc;
        for (;;) {
            rc = avcodec_receive_packet(codec, packet);
            // Neither is a failure: EAGAIN means the codec wants another frame first, EOF that it
            // is fully drained after the nullptr frame.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return 0;
            if (rc < 0) return rc;
            // The codec counts in frames, but avformat_write_header may have given the stream a
            // finer time base. If that were 1/12800 at 25 frames per second, timestamp 3 would
            // become 1536.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The call takes over the packet's data and leaves the packet blank, so it can be
            // filled again without an unref.
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0) return rc;
        }
    }
};

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

// Builds the picture in layers, each painted over the last: colour ramps, bar, black plate,
// digits. WritePatternClip passes indices from 0 to frameCount - 1.
std::vector<uint8_t> PatternFrame(const PatternClipShape& shape, int index) {
    const int w = shape.width, h = shape.height;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            // The ramp moves 6 pixels per frame and wraps at 256 through the cast: at width 320, x
            // 319 of frame 10 gives 302, stored as 46.
            p[0] = static_cast<uint8_t>((x + index * 6) * 255 / std::max(1, w));
            p[1] = static_cast<uint8_t>((y + index * 3) * 255 / std::max(1, h));
            p[2] = static_cast<uint8_t>(255 - index * 255 / std::max(1, shape.frameCount));
            p[3] = 255;
        }
    // The crossing bar, then the index on a black plate.
    const int barX = shape.frameCount > 1 ? index * (w - w / 10) / (shape.frameCount - 1) : 0;
    // At 320x180 with 50 frames the bar is 32 wide and goes from x 0 in frame 0 to 288 in frame
    // 49, where it touches the right edge. A one-frame clip keeps it at 0, avoiding a division by
    // zero.
    Fill(rgba, w, barX, h - h / 6, w / 10, h / 8, 255, h);
    const std::string digits = std::to_string(index);
    const int cell = std::max(1, h / 20);
    // A digit takes 3 cells and a gap, with one cell of margin around the text. At height 180 a
    // cell is 9 pixels, so two digits need a plate of 81x63.
    Fill(rgba, w, 0, 0, (static_cast<int>(digits.size()) * 4 + 1) * cell, 7 * cell, 0, h);
    for (size_t d = 0; d < digits.size(); ++d)
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (DIGITS[digits[d] - '0'][row] & (4 >> col))
                    Fill(rgba, w, (static_cast<int>(d) * 4 + 1 + col) * cell, (row + 1) * cell,
                         cell, cell, 255, h);
    return rgba;
}

bool WritePatternClip(const std::string& path, const PatternClipShape& shape, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // YUV420P stores colour at half the width and height, hence the even sizes.
    if (shape.width <= 0 || shape.height <= 0 || shape.width % 2 || shape.height % 2)
        return fail("the width and height must be even and positive");
    if (shape.frameRate <= 0 || shape.frameCount <= 0)
        return fail("the frame rate and frame count must be positive");
    Encoder e;
    int rc = avformat_alloc_output_context2(&e.format, nullptr, "mp4", path.c_str());
    if (rc < 0) return fail(AvError(rc));
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) return fail("this libavcodec has no MPEG-4 encoder");
    e.stream = avformat_new_stream(e.format, nullptr);
    e.codec = avcodec_alloc_context3(codec);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.stream || !e.codec || !e.frame || !e.packet) return fail("out of memory");
    e.codec->width = shape.width;
    e.codec->height = shape.height;
    // One tick per frame, so the frame number serves directly as the timestamp below.
    e.codec->time_base = AVRational{1, shape.frameRate};
    e.codec->framerate = AVRational{shape.frameRate, 1};
    e.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    e.codec->gop_size = 12;
    // Without B-frames, packets leave the codec in display order.
    e.codec->max_b_frames = 0;
    // A quarter of a bit per pixel: 320x180 at 25 frames per second gives 360000 bits per second.
    // The cast comes first so the product is computed in 64 bits.
    e.codec->bit_rate = static_cast<int64_t>(shape.width) * shape.height * shape.frameRate / 4;
    // MP4 keeps the codec's headers once in the file header instead of in the stream. The flag has
    // effect only if set before avcodec_open2.
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER)
        e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(e.codec, codec, nullptr);
    // Must follow the open, which is what produces the codec headers copied here.
    if (rc >= 0) rc = avcodec_parameters_from_context(e.stream->codecpar, e.codec);
    if (rc < 0) return fail(AvError(rc));
    e.stream->time_base = e.codec->time_base;
    e.stream->avg_frame_rate = e.codec->framerate;
    // The file is created only now, so a rejected shape or a codec that won't open leaves an
    // existing file at path untouched.
    rc = avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) return fail(path + ": " + AvError(rc));
    rc = avformat_write_header(e.format, nullptr);
    if (rc < 0) return fail(AvError(rc));

    e.frame->format = AV_PIX_FMT_YUV420P;
    e.frame->width = shape.width;
    e.frame->height = shape.height;
    // Allocates by the format and size set just above, so those must come first.
    rc = av_frame_get_buffer(e.frame, 0);
    if (rc < 0) return fail(AvError(rc));
    e.scaler = sws_getContext(shape.width, shape.height, AV_PIX_FMT_RGBA, shape.width, shape.height,
                              AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!e.scaler) return fail("can't convert RGBA to YUV");
    for (int i = 0; i < shape.frameCount; ++i) {
        const std::vector<uint8_t> rgba = PatternFrame(shape, i);
        // The encoder may still hold a reference to the previous picture; this gives the frame its
        // own buffer in that case, so the new pixels don't overwrite it.
        rc = av_frame_make_writable(e.frame);
        if (rc < 0) return fail(AvError(rc));
        const uint8_t* src[4] = {rgba.data(), nullptr, nullptr, nullptr};
        const int stride[4] = {shape.width * 4, 0, 0, 0};
        sws_scale(e.scaler, src, stride, 0, shape.height, e.frame->data, e.frame->linesize);
        e.frame->pts = i;
        rc = e.Send(e.frame);
        if (rc < 0) return fail(AvError(rc));
    }
    // Drains the codec before the trailer, which writes the index that players need to read an
    // MP4.
    rc = e.Send(nullptr);
    if (rc >= 0) rc = av_write_trailer(e.format);
    if (rc < 0) return fail(AvError(rc));
    // Closed here and not left to the destructor, so that an error in the last write is still
    // reported.
    rc = avio_closep(&e.format->pb);
    if (rc < 0) return fail(path + ": " + AvError(rc));
    return true;
}

}  // namespace keel::video
