// VideoDecoder over clips made by WritePatternClip: stream information, every frame in order
// with the pictures that were encoded, rewinding, and files it refuses.
#include "platform/video/video_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/platform/video/video_fixture.h"

using namespace keel;
using video::VideoDecoder;

namespace {

// Opens clips with VideoDecoder and pulls pictures with NextFrame until it returns null, comparing
// them with PatternFrame, which gives the picture for any index. Damaged and missing files go
// through the same calls to show that a refused decoder stays closed and harmless to ask. The last
// test turns to the clip writer itself and needs no fixture, as none of its calls should produce a
// clip.
class VideoDecoderTest : public keel::testing::VideoTest {};

TEST_F(VideoDecoderTest, ReadsTheClipsInformationAndEveryFrameInOrder) {
    // Width, height, frames per second and number of frames: 50 / 25 gives the 2.0 s checked
    // below.
    const video::PatternClipShape shape{320, 180, 25, 50};
    VideoDecoder dec;
    std::string error;
    ASSERT_TRUE(dec.Open(WriteClip("two_seconds.mp4", shape), &error)) << error;
    EXPECT_EQ(dec.info().width, 320);
    EXPECT_EQ(dec.info().height, 180);
    EXPECT_DOUBLE_EQ(dec.info().frameRate, 25);
    EXPECT_EQ(dec.info().frameCount, 50);
    EXPECT_DOUBLE_EQ(dec.info().duration, 2.0);

    int64_t expected = 0;
    while (const video::VideoFrame* f = dec.NextFrame()) {
        ASSERT_EQ(f->index, expected);
        ASSERT_EQ(f->rgba.size(), 320u * 180 * 4);
        // Lossy, but close to what was encoded, and far from the neighbouring pictures' content.
        if (expected % 10 == 7) {
            const double own =
                keel::testing::MeanDifference(f->rgba, video::PatternFrame(shape, int(expected)));
            const double other = keel::testing::MeanDifference(
                f->rgba, video::PatternFrame(shape, int(expected) - 5));
            EXPECT_LT(own, 6) << "frame " << expected;
            // Relative to the frame's own error, so a decoder that is five frames off fails even
            // if neighbouring pictures look alike.
            EXPECT_GT(other, own * 2) << "frame " << expected;
        }
        ++expected;
    }
    EXPECT_EQ(expected, 50);
    EXPECT_EQ(dec.lastError(), "") << "a clean end of the stream";
    EXPECT_EQ(dec.NextFrame(), nullptr);

    // Rewinding has to work after the end was reached, and numbering starts at 0 again.
    ASSERT_TRUE(dec.Rewind());
    const video::VideoFrame* first = dec.NextFrame();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->index, 0);
    EXPECT_LT(keel::testing::MeanDifference(first->rgba, video::PatternFrame(shape, 0)), 6);
}

TEST_F(VideoDecoderTest, RefusesFilesThatHoldNoPlayableVideo) {
    const std::string clip = keel::testing::ReadFileBytes(WriteClip("good.mp4"));
    struct Case {
        const char* name;
        std::string bytes;  // written as the file; "-" for no file at all
    };
    for (const Case& c : {Case{"missing.mp4", "-"}, Case{"empty.mp4", ""},
                          Case{"noise.mp4", std::string(4096, '\x5a')},
                          Case{"cut.mp4", clip.substr(0, clip.size() / 2)}}) {
        SCOPED_TRACE(c.name);
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before Open reads them.
        if (c.bytes != "-") std::ofstream(PathOf(c.name), std::ios::binary) << c.bytes;
        VideoDecoder dec;
        std::string error;
        EXPECT_FALSE(dec.Open(PathOf(c.name), &error));
        EXPECT_NE(error, "");
        EXPECT_FALSE(dec.isOpen());
        // After a refusal the information stays at zero and asking for a frame gives null.
        EXPECT_EQ(dec.info().frameCount, 0);
        EXPECT_EQ(dec.NextFrame(), nullptr);
    }
}

TEST(PatternClipTest, RefusesUnusableSpecsAndPaths) {
    std::string error;
    // Only the width, 95, is at fault here; the next call has a usable size but no frames.
    EXPECT_FALSE(video::WritePatternClip("/tmp/odd.mp4", {95, 54, 25, 10}, &error));
    EXPECT_NE(error.find("even"), std::string::npos) << error;
    EXPECT_FALSE(video::WritePatternClip("/tmp/none.mp4", {96, 54, 25, 0}, &error));
    // The shape is fine this time, so the refusal comes from the folder, and the message has to
    // name the path.
    EXPECT_FALSE(video::WritePatternClip("/nonexistent-folder/clip.mp4", {96, 54, 25, 10}, &error));
    EXPECT_NE(error.find("/nonexistent-folder/clip.mp4"), std::string::npos) << error;
}

}  // namespace
