// Skeleton components on a manual clock: the scene skeleton and the UI skeleton advance and pose
// each frame from a data asset and an atlas loaded from a real bundle.
#include "platform/engine/game_object.h"
#include "platform/skeleton/skeleton_components.h"
#include "platform/skeleton/ui_skeleton.h"
#include "platform/skeleton/world_skeleton.h"
#include "platform/uikit/uikit_components.h"
#include "tests/platform/engine/bundle_fixture.h"
#include "tests/platform/skeleton/skeleton_fixture.h"

namespace keel::testing {
namespace {

using engine::AssetKind;
using engine::GameObject;
using skeleton::NoticeKind;

class SkeletonComponentTest : public BundleTest {
protected:
    SkeletonComponentTest() {
        uikit::RegisterUikitComponents();
        skeleton::RegisterSkeletonComponents();
        engine::AssetBundleWriter w;
        w.Add("Assets/Res/spine/chain.png", AssetKind::Texture2D, MakePng(8, 4));
        w.Add("Assets/Res/spine/chain.spriteatlas", AssetKind::SpriteAtlas,
              R"({"sprites": [{"name": "box", "texture": "Assets/Res/spine/chain.png",
                               "rect": [0, 0, 2, 2]}]})");
        w.Add("Assets/Res/spine/chain.skel.json", AssetKind::SkeletonData, CHAIN_JSON);
        bundle = engine::AssetBundle::LoadFromFile(WriteBundle("spine", w));
        asset = bundle->LoadAsset<engine::SkeletonDataAsset>("Assets/Res/spine/chain.skel.json");
    }
    ~SkeletonComponentTest() override { engine::AssetBundle::UnloadAllAssetBundles(true); }

    engine::AssetBundle* bundle = nullptr;
    engine::SkeletonDataAsset* asset = nullptr;
};

TEST_F(SkeletonComponentTest, WorldSkeletonPlaysEachFrame) {
    ASSERT_TRUE(asset);
    auto* go = GameObject::Create("hero");
    auto* s = go->AddComponent<skeleton::WorldSkeleton>();
    s->setSkeletonDataAsset(asset);
    s->animationName = "beat";
    s->loop = true;
    ASSERT_TRUE(s->Initialize(true));
    NoticeLog log;
    log.Attach(*s->state());
    eng().RunFrames(60);  // 60 frames of 0.02 s: one loop and a fifth
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"event zero", "event half", "event end",
                                                    "complete beat 1", "event zero"}));
    // Two quads in slot order; the body is 4 x 2 around root at (10, 0), uv of the 2 x 2 region
    // of the 8 x 4 image.
    ASSERT_EQ(s->quads().size(), 2u);
    const auto& body = s->quads()[0];
    EXPECT_NEAR(body.corners[0].x, 8, 1e-4f);
    EXPECT_NEAR(body.corners[0].y, -1, 1e-4f);
    EXPECT_NEAR(body.corners[2].x, 12, 1e-4f);
    EXPECT_FLOAT_EQ(body.uv.width, 0.25f);
    EXPECT_FLOAT_EQ(body.uv.height, 0.5f);
    EXPECT_FLOAT_EQ(body.uv.y, 0.5f);  // the image's top rows, uvs counted from its bottom
    // The hand uses the sprite's own size, 1 along lower: at the chain's tip (16, 6).
    const auto& hand = s->quads()[1];
    EXPECT_NEAR((hand.corners[0].x + hand.corners[2].x) / 2, 16, 1e-4f);
    EXPECT_NEAR((hand.corners[0].y + hand.corners[2].y) / 2, 6, 1e-4f);

    s->timeScale = 0;  // the component's own time scale stops it
    eng().RunFrames(30);
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(SkeletonComponentTest, InitializeKeepsOrDropsListeners) {
    auto* s = GameObject::Create("hero")->AddComponent<skeleton::WorldSkeleton>();
    s->setSkeletonDataAsset(asset);
    s->animationName = "beat";
    ASSERT_TRUE(s->Initialize(true));
    int heard = 0;
    s->state()->Listen(NoticeKind::Start, [&](auto&) { ++heard; });
    s->Initialize(false);  // same state: its listener hears the new start
    EXPECT_EQ(heard, 1);
    s->Initialize(true);   // a new state: the listener is gone
    EXPECT_EQ(heard, 1);
    s->setSkeletonDataAsset(nullptr);
    EXPECT_FALSE(s->Initialize(true, true));
    EXPECT_FALSE(s->valid());
    EXPECT_TRUE(s->quads().empty());
}

TEST_F(SkeletonComponentTest, UiSkeletonMeshFollowsThePose) {
    auto* go = GameObject::Create("ui", GameObject::TransformKind::Rect);
    auto* s = go->AddComponent<skeleton::UiSkeleton>();
    s->setSkeletonDataAsset(asset);
    s->startingAnimation = "swing";
    ASSERT_TRUE(s->Initialize(true));
    ASSERT_TRUE(s->FitCanvasRenderers());
    EXPECT_FALSE(s->allowMultipleCanvasRenderers);  // one atlas over one texture
    EXPECT_EQ(s->mesh().quadCount(), 2);
    const float before = s->mesh().vertices[0].position.x;
    eng().RunFrames(25);  // half a second: root stretched 2 on x, so the body widens
    const auto& m = s->mesh();
    EXPECT_NE(m.vertices[0].position.x, before);
    EXPECT_NEAR(m.vertices[0].position.x, 10 - 4, 1e-3f);
    EXPECT_FLOAT_EQ(m.vertices[0].uv.x, 0);
    ASSERT_NE(s->mainTexture().image, nullptr);  // the atlas image the attachments come from
    EXPECT_EQ(s->mainTexture().image->width, 8);
    s->Clear();
    EXPECT_EQ(s->mainTexture().image, nullptr);
    EXPECT_EQ(s->mesh().quadCount(), 0);
    EXPECT_FALSE(s->valid());
}

}  // namespace
}  // namespace keel::testing
