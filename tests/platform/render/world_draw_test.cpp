// The 2D scene through the main camera: a world skeleton's attachment drawn upright from its atlas
// image where the camera sees it, moved with its object, and gone when its object is inactive.
#include <gtest/gtest.h>

#include "platform/engine/camera.h"
#include "platform/engine/screen.h"
#include "platform/render/snapshot.h"
#include "platform/skeleton/skeleton_components.h"
#include "platform/skeleton/world_skeleton.h"
#include "platform/uikit/uikit_components.h"
#include "tests/platform/engine/bundle_fixture.h"

namespace keel::testing {
namespace {

using engine::AssetKind;
using engine::GameObject;

// Four rows of four pixels: the top two red, the bottom two blue.
std::string TwoBandPng() {
    std::vector<unsigned char> px(4 * 4 * 4, 255);
    for (int i = 0; i < 16; ++i) {
        unsigned char* p = &px[static_cast<size_t>(i) * 4];
        const bool top = i < 8;
        p[0] = top ? 255 : 0;
        p[1] = 0;
        p[2] = top ? 0 : 255;
    }
    std::string out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &out, 4, 4, 4, px.data(), 16);
    return out;
}

class WorldDrawTest : public BundleTest {
protected:
    static constexpr int W = 80, H = 60;
    WorldDrawTest() {
        uikit::RegisterUikitComponents();
        skeleton::RegisterSkeletonComponents();
        engine::Screen::SetSize(W, H);
        engine::AssetBundleWriter w;
        w.Add("Assets/Res/spine/flag.png", AssetKind::Texture2D, TwoBandPng());
        w.Add("Assets/Res/spine/flag.spriteatlas", AssetKind::SpriteAtlas,
              R"({"sprites": [{"name": "flag", "texture": "Assets/Res/spine/flag.png", "rect": [0, 0, 4, 4]}]})");
        w.Add("Assets/Res/spine/flag.skel.json", AssetKind::SkeletonData, R"({
            "atlases": ["Assets/Res/spine/flag.spriteatlas"],
            "bones": [{"name": "root"}],
            "slots": [{"name": "flag", "bone": "root", "attachment": "flag"}],
            "skins": {"default": {"flag": {"flag": {"sprite": "flag", "width": 20, "height": 20}}}},
            "animations": {"idle": {"duration": 1}}})");
        bundle = engine::AssetBundle::LoadFromFile(WriteBundle("spine", w));
        camera = GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
        camera->orthographicSize = H / 2.0f;  // one world unit a pixel, the origin at the centre
        camera->backgroundColor = {0, 0, 0, 1};
    }
    ~WorldDrawTest() override { engine::AssetBundle::UnloadAllAssetBundles(true); }

    struct Rgb {
        int r, g, b;
        friend bool operator==(Rgb, Rgb) = default;
    };
    // The pixel at screen (x, y) from the bottom left.
    static Rgb At(const render::SnapshotPixels& p, int x, int y) {
        const uint8_t* px = &p.rgba[(static_cast<size_t>(p.height - 1 - y) * p.width + x) * 4];
        return {px[0], px[1], px[2]};
    }
    render::SnapshotPixels Snap() {
        render::SnapshotPixels p;
        std::string error;
        EXPECT_TRUE(render::RenderSnapshot(&p, &error)) << error;
        return p;
    }

    engine::AssetBundle* bundle = nullptr;
    engine::Camera* camera = nullptr;
};

TEST_F(WorldDrawTest, SkeletonAttachmentsDrawUprightThroughTheCamera) {
    auto* asset = bundle->LoadAsset<engine::SkeletonDataAsset>("Assets/Res/spine/flag.skel.json");
    ASSERT_NE(asset, nullptr);
    GameObject* hero = GameObject::Create("hero");
    auto* s = hero->AddComponent<skeleton::WorldSkeleton>();
    s->setSkeletonDataAsset(asset);
    s->animationName = "idle";
    ASSERT_TRUE(s->Initialize(true));
    eng().RunFrames(2);

    // A 20 x 20 quad around the origin: screen 30..50 x 20..40, red above blue.
    render::SnapshotPixels p = Snap();
    EXPECT_EQ(At(p, 40, 36), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(p, 40, 24), (Rgb{0, 0, 255}));
    EXPECT_EQ(At(p, 25, 30), (Rgb{0, 0, 0}));

    hero->transform()->setPosition({-25, 0, 0});  // the object's transform carries its quads
    p = Snap();
    EXPECT_EQ(At(p, 15, 36), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(p, 40, 36), (Rgb{0, 0, 0}));

    hero->SetActive(false);
    p = Snap();
    EXPECT_EQ(At(p, 15, 36), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace keel::testing
