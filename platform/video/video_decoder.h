#pragma once
// VideoDecoder: reads the first video stream of a file frame by frame into RGBA pixels.
//   if (!dec.Open("intro.mp4", &error)) ...;   dec.info().frameCount;  // known once open
//   while (const VideoFrame* f = dec.NextFrame()) use(f->index, f->rgba);
//   dec.Rewind();                                                      // back to frame 0
// One thread at a time; the decoder owns its file and codec state.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace keel::video {

struct VideoInfo {
    int width = 0;
    int height = 0;
    double frameRate = 0;  // frames per second
    int64_t frameCount = 0;
    double duration = 0;  // seconds: frameCount / frameRate
};

struct VideoFrame {
    int64_t index = 0;          // from 0, by presentation time
    std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom
};

class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens path and reads its stream information; false + error text when the file is missing,
    // not a video, or its codec is unknown. A decoder open before is closed first.
    bool Open(const std::string& path, std::string* error);
    void Close();
    bool isOpen() const;
    const VideoInfo& info() const { return m_info; }

    // The next frame in presentation order, or nullptr at the end of the stream or on damaged
    // data (lastError() tells which). The frame stays valid until the next call.
    const VideoFrame* NextFrame();
    // Back to the first frame; false if the file can't seek.
    bool Rewind();
    // Empty at a clean end of stream; else what went wrong.
    const std::string& lastError() const { return m_lastError; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    VideoInfo m_info;
    VideoFrame m_frame;
    std::string m_lastError;
};

}  // namespace keel::video
