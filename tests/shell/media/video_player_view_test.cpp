// VideoPlayerView with a real clip in the package's built-in files: playing "cg_1.mp4" to its
// last frame and closing, the preference "videoPlay", closing early, a clip that never gets a
// frame count, the view built from a layout, and the view from Lua.
#include "shell/media/video_player_view.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/engine/application.h"
#include "platform/engine/game_object.h"
#include "platform/engine/preferences.h"
#include "platform/engine/scene_layout.h"
#include "platform/luahost/engine_types.h"
#include "platform/uikit/texture_image.h"
#include "platform/uikit/uikit_components.h"
#include "platform/uikit/uikit_lua.h"
#include "shell/media/video_player_view_lua.h"
#include "tests/platform/luahost/lua_scripting.h"
#include "tests/platform/video/video_fixture.h"

using namespace keel;
using engine::GameObject;
using engine::Preferences;
using shell::VideoPlayerView;
using video::MoviePlayer;

namespace {

// The view's layout: a full-screen root with the view, and its "video" child (inactive until
// the view starts) with the player and the image showing it.
constexpr const char* VIEW_LAYOUT = R"({
  "name": "IntroVideo",
  "components": [{"type": "VideoPlayerView"}],
  "children": [{"name": "video", "active": false,
                "components": [{"type": "TextureImage"}, {"type": "MoviePlayer"}]}]
})";

// On an object of its own: the highest frame the player showed, and whether the view ever
// stopped playing while the frame count was 0, read after every Update of each frame (before
// the end-of-frame destruction).
struct FrameWatcher : engine::ScriptComponent {
    engine::Handle<VideoPlayerView> view;
    engine::Handle<MoviePlayer> player;
    int64_t lastSeen = -1;
    bool endedAtZeroCount = false;
    void LateUpdate() override {
        const MoviePlayer* p = player.Get();
        if (!p) return;
        lastSeen = std::max(lastSeen, p->frame());
        if (p->frameCount() == 0 && !(view && view->isBeginPlay)) endedAtZeroCount = true;
    }
};

class VideoPlayerViewTest : public keel::testing::VideoTest {
protected:
    VideoPlayerViewTest() {
        shell::RegisterMediaComponents();
        uikit::RegisterUikitComponents();
        Preferences::Close();  // values in memory only
        Preferences::DeleteAll();
        std::filesystem::create_directories(PathOf("package/assets"));
        engine::Application::SetPackageFolder(PathOf("package"));
    }
    ~VideoPlayerViewTest() override { Preferences::Close(); }

    void WriteIntro(const video::PatternClipShape& shape = keel::testing::SMALL_CLIP) {
        WriteClip("package/assets/cg_1.mp4", shape);
    }
    VideoPlayerView* OpenView() {
        std::string error;
        auto layout = engine::SceneLayout::Parse(VIEW_LAYOUT, &error);
        EXPECT_TRUE(layout) << error;
        GameObject* root = layout->Build(nullptr, false);
        return root->GetComponent<VideoPlayerView>();
    }
};

TEST_F(VideoPlayerViewTest, PlaysTheIntroToItsLastFrameThenClosesAndRecordsIt) {
    WriteIntro();
    EXPECT_EQ(Preferences::GetInt("videoPlay", -1), -1) << "absent before";
    VideoPlayerView* view = OpenView();
    MoviePlayer* player = view->_videoplayer.Get();
    ASSERT_NE(player, nullptr) << "found when the view is created";
    EXPECT_FALSE(view->isBeginPlay);
    engine::Handle<GameObject> root = view->gameObject();
    engine::Handle<GameObject> video = player->gameObject();
    engine::Handle<MoviePlayer> playerHandle = player;

    eng().Tick();  // Start: the child shown, the clip set, playback asked for
    ASSERT_TRUE(root);
    EXPECT_TRUE(video->activeSelf());
    EXPECT_TRUE(view->isBeginPlay);
    EXPECT_EQ(player->source, engine::Application::StreamingAssetsFolder() + "/cg_1.mp4");
    EXPECT_TRUE(player->autoStart);
    EXPECT_FALSE(player->loop);
    EXPECT_EQ(player->speed, 1.0f);
    EXPECT_TRUE(player->waitFirstFrame);

    auto* watcher = GameObject::Create("watcher")->AddComponent<FrameWatcher>();
    watcher->view = view;
    watcher->player = player;
    int frames = 0;
    while (root && frames < 200) {
        eng().Tick();
        ++frames;
    }
    EXPECT_FALSE(root) << "the view destroyed itself";
    EXPECT_EQ(watcher->lastSeen, 19) << "the last frame was shown";
    EXPECT_FALSE(watcher->endedAtZeroCount) << "a count of 0 is not the end";
    EXPECT_GE(frames, 38) << "0.76 s of video at 0.02 s a frame";
    EXPECT_FALSE(playerHandle);
    EXPECT_EQ(Preferences::GetInt("videoPlay", -1), 1);
    EXPECT_TRUE(Logged("videoPlay end = 1"));
}

TEST_F(VideoPlayerViewTest, ClosingEarlyReleasesThePlayerAndStillRecordsTheVideoAsWatched) {
    WriteIntro();
    Preferences::SetInt("videoPlay", 0);
    VideoPlayerView* view = OpenView();
    engine::Handle<MoviePlayer> player = view->_videoplayer;
    engine::Handle<GameObject> root = view->gameObject();
    auto* image = player->gameObject()->GetComponent<uikit::TextureImage>();
    eng().RunFrames(6);
    ASSERT_GT(player->frame(), 0);
    ASSERT_NE(image->mainTexture().image, nullptr) << "the image shows the frames";

    view->closeView();
    EXPECT_FALSE(view->isBeginPlay);
    EXPECT_FALSE(view->_videoplayer);
    EXPECT_EQ(player->target()->width(), 0) << "its texture released at once";
    EXPECT_EQ(image->mainTexture().image, nullptr);
    EXPECT_FALSE(image->gameObject()->activeSelf()) << "the video child is hidden";
    EXPECT_EQ(Preferences::GetInt("videoPlay"), 1);
    EXPECT_TRUE(Logged("videoPlay end = 1"));
    eng().Tick();  // destruction at the end of the frame
    EXPECT_FALSE(player);
    EXPECT_FALSE(root);
}

TEST_F(VideoPlayerViewTest, WithoutAPlayableClipTheViewStaysUntilClosed) {
    // No cg_1.mp4 in the package: the player never learns a frame count.
    VideoPlayerView* view = OpenView();
    engine::Handle<GameObject> root = view->gameObject();
    eng().RunFrames(100);
    ASSERT_TRUE(root);
    EXPECT_TRUE(view->isBeginPlay);
    EXPECT_EQ(view->_videoplayer->frameCount(), 0);
    EXPECT_EQ(Preferences::GetInt("videoPlay", -1), -1) << "not watched";
    EXPECT_TRUE(LoggedContaining("cg_1.mp4"));

    view->closeView();
    eng().Tick();
    EXPECT_FALSE(root);
    EXPECT_EQ(Preferences::GetInt("videoPlay", -1), 1);
}

class VideoPlayerViewLuaTest : public VideoPlayerViewTest, public keel::testing::LuaScripting {
protected:
    VideoPlayerViewLuaTest() {
        luahost::RegisterEngineTypes(lua.L());
        uikit::RegisterUikitLua(lua.L());
        shell::RegisterVideoPlayerView(lua.L());
    }
};

TEST_F(VideoPlayerViewLuaTest, ScriptsReadThePlayerAndCloseTheView) {
    WriteIntro();
    VideoPlayerView* view = OpenView();
    engine::Handle<GameObject> root = view->gameObject();
    Global("intro", view->gameObject());
    eng().RunFrames(3);
    RunLua("view = intro:GetComponent('VideoPlayerView')");
    EXPECT_TRUE(Eval<bool>("view.isBeginPlay"));
    EXPECT_EQ(Eval<int>("view._videoplayer.frameCount"), 20);
    EXPECT_EQ(Eval<double>("view._videoplayer.frameRate"), 25);
    EXPECT_EQ(Eval<int>("view._videoplayer.target.width"), 96);
    EXPECT_TRUE(Eval<bool>("view._videoplayer.isPlaying"));
    RunLua("view:closeView()");
    EXPECT_TRUE(Eval<bool>("view._videoplayer == nil"));
    EXPECT_EQ(Eval<int>("Engine.Preferences.GetInt('videoPlay')"), 1);
    eng().Tick();
    EXPECT_FALSE(root);
}

}  // namespace
