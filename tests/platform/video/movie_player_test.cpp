// MoviePlayer on the manual clock (0.02 s a frame, a 25 fps clip of 20 frames): preparing,
// frames following the clock, the last frame, the target's pixels and the image showing them,
// loop, pause, speed, stop, starting by itself, files it can't play and pictures that stop early.
#include "platform/video/movie_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/engine/game_object.h"
#include "platform/uikit/texture_image.h"
#include "tests/platform/video/video_fixture.h"

using namespace keel;
using engine::GameObject;
using video::MoviePlayer;

namespace {

// Takes players through their whole life by setting a source, calling Play and ticking the engine.
// Play alone opens nothing: the next tick opens the file and shows frame 0 at time zero, and only
// the ticks after that add 0.02 s each. Most expected frame numbers below are therefore
// floor(ticks * 0.02 * speed * 25), counted from that opening tick. Trouble with a file is
// observed through the captured logs as well as the player's state.
class MoviePlayerTest : public keel::testing::VideoTest {
protected:
    MoviePlayerTest() { video::RegisterVideoComponents(); }
    // Only sets the source, so a test can still change loop, speed or autoStart before the first
    // tick.
    MoviePlayer* NewPlayer(const std::string& source) {
        auto* go = GameObject::Create("movie");
        auto* mp = go->AddComponent<MoviePlayer>();
        mp->source = source;
        return mp;
    }
    // Counts only warnings that mention MoviePlayer, so others don't disturb the tests. The count
    // runs over the whole log; a test that wants it per file clears logs first.
    int Warnings() const {
        int n = 0;
        for (const auto& [type, text] : logs)
            if (type == engine::LogType::Warning && text.find("MoviePlayer") != std::string::npos)
                ++n;
        return n;
    }
};

TEST_F(MoviePlayerTest, FramesFollowTheClockToTheLastFrame) {
    MoviePlayer* mp = NewPlayer(WriteClip("clip.mp4"));
    EXPECT_EQ(mp->frameCount(), 0);
    // -1 means no picture has been shown yet, since 0 is a real frame.
    EXPECT_EQ(mp->frame(), -1);
    mp->Play();
    EXPECT_TRUE(mp->isPlaying());
    EXPECT_EQ(mp->frameCount(), 0) << "not known until the file is open";

    eng().Tick();  // opens the file and shows the first picture
    EXPECT_EQ(mp->frameCount(), 20);
    EXPECT_DOUBLE_EQ(mp->frameRate(), 25);
    EXPECT_EQ(mp->width(), 96);
    EXPECT_EQ(mp->height(), 54);
    EXPECT_DOUBLE_EQ(mp->length(), 0.8);
    EXPECT_EQ(mp->frame(), 0);

    // From here each tick adds 0.02 s: the picture is floor(t * 25).
    for (int tick = 1; tick <= 39; ++tick) {
        eng().Tick();
        // Two ticks per picture: tick 1 is 0.02 * 25 = 0.5, still frame 0, and tick 39 is 0.78 *
        // 25 = 19.5, frame 19.
        ASSERT_EQ(mp->frame(), tick / 2) << "tick " << tick;
        ASSERT_TRUE(mp->isPlaying()) << "tick " << tick;
    }
    EXPECT_EQ(mp->frame(), 19) << "the last frame shows";
    eng().Tick();  // 0.8 s: past the last picture
    EXPECT_FALSE(mp->isPlaying());
    EXPECT_EQ(mp->frame(), mp->frameCount() - 1) << "the end holds the last frame";
    eng().RunFrames(10);
    EXPECT_EQ(mp->frame(), 19);
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(MoviePlayerTest, TheTargetGetsEachNewPictureAndTheImageShowsIt) {
    MoviePlayer* mp = NewPlayer(WriteClip("clip.mp4"));
    auto* view = mp->gameObject()->AddComponent<uikit::TextureImage>();
    EXPECT_EQ(view->mainTexture().image, nullptr) << "nothing to show before the first frame";
    mp->Play();
    eng().Tick();
    ASSERT_EQ(view->texture(), mp->target());
    // A reference, so later reads see whatever the player has decoded since; the copy in first
    // keeps the opening picture for comparison.
    const engine::Image& image = mp->target()->image();
    EXPECT_EQ(image.width, 96);
    EXPECT_EQ(image.height, 54);
    EXPECT_EQ(view->mainTexture().image, &image);
    const std::vector<uint8_t> first = image.rgba;
    // The image stays at the same address from frame to frame, so the version is what tells a
    // reader that the pixels changed.
    const uint64_t v0 = mp->target()->version();
    EXPECT_EQ(view->mainTexture().version, v0);

    eng().Tick();  // 0.02 s: still frame 0, nothing new
    EXPECT_EQ(mp->target()->version(), v0);
    eng().Tick();  // 0.04 s: frame 1
    EXPECT_GT(mp->target()->version(), v0);
    EXPECT_EQ(view->mainTexture().version, mp->target()->version());
    eng().RunFrames(8);  // frame 5
    EXPECT_EQ(mp->frame(), 5);
    EXPECT_NE(image.rgba, first) << "the pattern moves";

    mp->target()->Release();
    EXPECT_EQ(mp->target()->width(), 0);
    EXPECT_EQ(view->mainTexture().image, nullptr) << "a released texture draws the colour alone";
    // Destroys the component alone; its game object and the view live on, so the view must not be
    // left pointing at the player's texture.
    engine::Engine::DestroyImmediate(mp);
    EXPECT_EQ(view->texture(), nullptr) << "the image's handle empties with the player";
}

TEST_F(MoviePlayerTest, LoopPauseSpeedAndStop) {
    const std::string clip = WriteClip("clip.mp4");
    MoviePlayer* looping = NewPlayer(clip);
    looping->loop = true;
    MoviePlayer* paused = NewPlayer(clip);
    MoviePlayer* fast = NewPlayer(clip);
    fast->speed = 2;
    for (MoviePlayer* mp : {looping, paused, fast}) mp->Play();
    // This tick opens all three files and counts as 0 s; the times below start here.
    eng().Tick();
    eng().RunFrames(10);  // 0.2 s
    EXPECT_EQ(paused->frame(), 5);
    EXPECT_EQ(fast->frame(), 10) << "twice the speed, twice the frames";
    paused->Pause();
    EXPECT_FALSE(paused->isPlaying());
    EXPECT_TRUE(paused->isPaused());
    eng().RunFrames(20);  // 0.6 s
    EXPECT_EQ(paused->frame(), 5) << "held";
    EXPECT_FALSE(fast->isPlaying()) << "0.4 s of video took 0.2 s";
    EXPECT_EQ(fast->frame(), 19);
    paused->Play();
    // Four ticks add 0.08 s to the 0.2 s where it paused: 0.28 * 25 = 7. The 0.4 s spent paused
    // don't count.
    eng().RunFrames(4);
    EXPECT_EQ(paused->frame(), 7) << "resumed where it was";

    // 10 + 20 + 4 + 16 = 50 ticks since the opening one.
    eng().RunFrames(16);  // 1.0 s
    EXPECT_TRUE(looping->isPlaying()) << "a looping player goes on";
    EXPECT_EQ(looping->frame(), 5) << "1.0 s into a 0.8 s clip is 0.2 s into its second round";

    paused->Stop();
    EXPECT_FALSE(paused->isPlaying());
    paused->Play();
    eng().Tick();
    EXPECT_EQ(paused->frame(), 0) << "after Stop, Play starts from the first frame";
    // 0.12 s * 25 = 3, counted again from the tick that showed frame 0.
    eng().RunFrames(6);
    EXPECT_EQ(paused->frame(), 3);
}

TEST_F(MoviePlayerTest, StartsByItselfOnceEnabledWhenAsked) {
    const std::string clip = WriteClip("clip.mp4");
    MoviePlayer* asked = NewPlayer(clip);
    asked->autoStart = true;
    MoviePlayer* notAsked = NewPlayer(clip);
    eng().Tick();  // the pending start
    EXPECT_TRUE(asked->isPlaying());
    EXPECT_FALSE(notAsked->isPlaying());
    // Starting takes one tick and opening the file the next, so frame 0 shows only now.
    eng().Tick();
    EXPECT_EQ(asked->frame(), 0);
    EXPECT_EQ(notAsked->frameCount(), 0) << "an idle player doesn't open its file";

    asked->gameObject()->SetActive(false);
    EXPECT_FALSE(asked->isPlaying()) << "disabling stops it";
    asked->gameObject()->SetActive(true);
    eng().Tick();
    EXPECT_TRUE(asked->isPlaying()) << "enabled again, it starts again";
}

TEST_F(MoviePlayerTest, AFileItCantPlayIsLoggedOnceAndLeavesTheCountAtZero) {
    const std::string clip = keel::testing::ReadFileBytes(WriteClip("good.mp4"));
    std::ofstream(PathOf("noise.mp4"), std::ios::binary) << std::string(2048, '\x17');
    // Keeps the first third, so whatever the file holds at its end is lost.
    std::ofstream(PathOf("cut.mp4"), std::ios::binary) << clip.substr(0, clip.size() / 3);
    // Whole boxes, but every byte of picture data zeroed: not one picture to learn the size from.
    std::string zeroed = clip;
    // An MP4 box starts with a 4-byte size and then its 4-byte name, and find gives the place of
    // the name.
    const size_t mdat = zeroed.find("mdat"), moov = zeroed.find("moov");
    ASSERT_TRUE(mdat != std::string::npos && moov != std::string::npos && mdat < moov);
    // Starts just after the name "mdat" and stops before the size field in front of "moov", so
    // both box headers stay readable and only the contents are wiped.
    std::fill(zeroed.begin() + mdat + 4, zeroed.begin() + moov - 4, '\0');
    std::ofstream(PathOf("zeroed.mp4"), std::ios::binary) << zeroed;
    for (const char* name : {"missing.mp4", "noise.mp4", "cut.mp4", "zeroed.mp4"}) {
        SCOPED_TRACE(name);
        // Cleared for each file, so the single warning expected below covers both calls to Play on
        // this one.
        logs.clear();
        MoviePlayer* mp = NewPlayer(PathOf(name));
        mp->Play();
        eng().RunFrames(3);
        EXPECT_FALSE(mp->isPlaying());
        EXPECT_EQ(mp->frameCount(), 0);
        EXPECT_EQ(mp->frame(), -1);
        // The target exists even when nothing could be decoded; it just has no size.
        EXPECT_EQ(mp->target()->width(), 0);
        mp->Play();  // again: still nothing, and no second report
        eng().RunFrames(3);
        EXPECT_EQ(mp->frameCount(), 0);
        EXPECT_EQ(Warnings(), 1);
        EXPECT_TRUE(LoggedContaining(name));
    }
}

TEST_F(MoviePlayerTest, PicturesThatStopEarlyEndTheVideoAtTheLastOne) {
    // The header still counts 20 frames, but only the first two pictures survive: the rest of
    // the picture data is zeroed (the decoder skips those packets).
    std::string clip = keel::testing::ReadFileBytes(WriteClip("good.mp4"));
    const size_t mdat = clip.find("mdat"), moov = clip.find("moov");
    // The last condition makes sure there is picture data left to wipe after the part that is
    // kept.
    ASSERT_TRUE(mdat != std::string::npos && moov != std::string::npos && mdat + 1004 < moov);
    // 4 bytes for the name plus the first 1000 bytes of picture data stay.
    std::fill(clip.begin() + mdat + 1004, clip.begin() + moov - 4, '\0');
    std::ofstream(PathOf("short.mp4"), std::ios::binary) << clip;
    MoviePlayer* mp = NewPlayer(PathOf("short.mp4"));
    mp->Play();
    eng().Tick();
    EXPECT_EQ(mp->frameCount(), 20) << "as the header says";
    // 0.2 s would be frame 5, but the pictures run out when frame 2 is due at 0.08 s. The player
    // then ends there and lowers its count from 20 to 2.
    eng().RunFrames(10);
    EXPECT_FALSE(mp->isPlaying());
    EXPECT_EQ(mp->frameCount(), 2) << "the pictures there are";
    EXPECT_EQ(mp->frame(), mp->frameCount() - 1) << "so the end is seen";
    EXPECT_EQ(Warnings(), 0) << "a clean end of the stream";
}

}  // namespace
