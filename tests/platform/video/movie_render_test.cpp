// What the renderer draws of a playing movie: a full-screen TextureImage beside the player, drawn
// headless by the software renderer, shows the clip's pictures, and a later frame's picture once
// the clock reaches it.
#include <gtest/gtest.h>

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/screen.h"
#include "platform/render/snapshot.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/texture_image.h"
#include "platform/video/movie_player.h"
#include "tests/platform/video/video_fixture.h"

using namespace keel;
using engine::GameObject;

namespace {

// Builds a small scene with a camera, a canvas and one object that carries both the image and the
// player, then compares rendered snapshots with known pictures. Each snapshot is held against the
// player's own decoded pixels, against the pattern that was encoded and against the pattern of a
// distant frame. Together these tell a drawing error from a decoding error or a picture that never
// changes.
class MovieRenderTest : public keel::testing::VideoTest {
protected:
    MovieRenderTest() {
        const auto& clip = keel::testing::SMALL_CLIP;
        // Also gives the snapshot and the decoded picture the same byte count, which
        // MeanDifference needs to compare them.
        engine::Screen::SetSize(clip.width, clip.height);  // one screen pixel per video pixel
        GameObject::Create("Main Camera")->AddComponent<engine::Camera>()->backgroundColor = {0, 0,
                                                                                              0, 1};
        GameObject* canvas = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
        canvas->AddComponent<uikit::Canvas>();
        GameObject* video = GameObject::Create("video", GameObject::TransformKind::Rect);
        video->transform()->SetParent(canvas->transform(), false);
        auto* rt = static_cast<engine::RectTransform*>(video->transform());
        // Anchors in opposite corners with no extra size make the rect exactly as large as the
        // canvas.
        rt->setAnchorMin({0, 0});
        rt->setAnchorMax({1, 1});
        rt->setSizeDelta({0, 0});
        // Nothing here hands the player's target to the image; sharing a game object is enough.
        video->AddComponent<uikit::TextureImage>();
        player = video->AddComponent<video::MoviePlayer>();
        player->source = WriteClip("clip.mp4");
    }
    std::vector<uint8_t> Snap() {
        render::SnapshotPixels p;
        std::string error;
        // ASSERT can't be used in a function that returns a value, so a failed render is recorded
        // and the test goes on.
        EXPECT_TRUE(render::RenderSnapshot(&p, &error)) << error;
        return p.rgba;
    }
    video::MoviePlayer* player;
};

TEST_F(MovieRenderTest, TheScreenShowsThePictureOfTheCurrentFrame) {
    const auto& clip = keel::testing::SMALL_CLIP;
    player->Play();
    eng().Tick();
    ASSERT_EQ(player->frame(), 0);
    const std::vector<uint8_t> first = Snap();
    // Tight, since drawing pixel for pixel should change almost nothing; the next limit is looser
    // because encoding loses detail.
    EXPECT_LT(keel::testing::MeanDifference(first, player->target()->image().rgba), 2)
        << "the decoded picture";
    EXPECT_LT(keel::testing::MeanDifference(first, video::PatternFrame(clip, 0)), 10)
        << "what was encoded";
    // Frame 10 has to be clearly different, or the limits above would prove little.
    EXPECT_GT(keel::testing::MeanDifference(first, video::PatternFrame(clip, 10)), 20);

    eng().RunFrames(20);  // 0.4 s: frame 10
    ASSERT_EQ(player->frame(), 10);
    const std::vector<uint8_t> later = Snap();
    EXPECT_LT(keel::testing::MeanDifference(later, player->target()->image().rgba), 2);
    EXPECT_LT(keel::testing::MeanDifference(later, video::PatternFrame(clip, 10)), 10);
    EXPECT_GT(keel::testing::MeanDifference(later, video::PatternFrame(clip, 0)), 20);
}

}  // namespace
