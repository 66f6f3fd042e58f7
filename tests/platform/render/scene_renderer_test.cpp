// The renderer's own rules on tiny scenes drawn by the software renderer and read back: colours
// and the camera background, group alpha, clip and mask rectangles, hidden mask graphics, texture
// orientation, re-upload on a new version, text through the glyph atlas, overlays, PNG files.
#include "platform/render/scene_renderer.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <memory>

#include "platform/engine/effects.h"
#include "platform/render/snapshot.h"
#include "platform/uikit/glyph_atlas.h"
#include "platform/uikit/mask.h"
#include "platform/uikit/text.h"
#include "platform/uikit/utf8_encode.h"
#include "tests/platform/uikit/uikit_fixture.h"

namespace keel::testing {
namespace {

using render::SnapshotPixels;

struct Rgba {
    int r, g, b, a;
    friend bool operator==(Rgba, Rgba) = default;
};
std::ostream& operator<<(std::ostream& os, Rgba c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// A graphic showing its own image, whose pixels the test changes.
class Picture : public MaskableGraphic {
public:
    engine::Image pixels;
    uint64_t version = 1;
    TextureRef mainTexture() const override { return {&pixels, version}; }
};

class RenderTest : public UiTest {
protected:
    static constexpr int W = 64, H = 48;
    RenderTest() {
        Screen::SetSize(W, H);
        camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
        camera->backgroundColor = {0, 0, 0, 1};
    }
    SnapshotPixels Snap() {
        SnapshotPixels p;
        std::string error;
        EXPECT_TRUE(render::RenderSnapshot(&p, &error)) << error;
        return p;
    }
    // The pixel at screen point (x, y) from the bottom left.
    static Rgba At(const SnapshotPixels& p, int x, int y) {
        const uint8_t* px = &p.rgba[(static_cast<size_t>(p.height - 1 - y) * p.width + x) * 4];
        return {px[0], px[1], px[2], px[3]};
    }
    Graphic* Solid(const std::string& name, GameObject* parent, Rect r, Color c) {
        Graphic* g = BoxGraphic<Image>(name, parent, r);
        g->setColor(c);
        return g;
    }
    Camera* camera;
};

TEST_F(RenderTest, DrawsGraphicsOverTheCameraBackgroundInOrder) {
    camera->backgroundColor = {0, 0, 1, 1};
    Solid("red", root, {10, 10, 20, 10}, {1, 0, 0, 1});
    Solid("green", root, {20, 10, 20, 10}, {0, 1, 0, 1});  // after red: on top where they meet
    SnapshotPixels p = Snap();
    ASSERT_EQ(p.width, W);
    ASSERT_EQ(p.height, H);
    EXPECT_EQ(At(p, 5, 5), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(At(p, 12, 12), (Rgba{255, 0, 0, 255}));   // bottom-left origin: y counts up
    EXPECT_EQ(At(p, 25, 15), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(At(p, 35, 19), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(At(p, 12, 21), (Rgba{0, 0, 255, 255}));   // just above red
}

TEST_F(RenderTest, CameraCanvasesDrawWhereTheirCameraSeesThem) {
    Solid("red", root, {10, 10, 20, 10}, {1, 0, 0, 1});
    canvas->renderMode = CanvasRenderMode::ScreenCamera;
    canvas->worldCamera = engine::Handle<Camera>(camera);
    for (float size : {H / 2.0f, H * 1.0f}) {  // one world unit a pixel, then two
        SCOPED_TRACE(size);
        camera->orthographicSize = size;
        SnapshotPixels p = Snap();
        // The canvas covers the screen through the camera either way: the same pixels.
        EXPECT_EQ(At(p, 12, 12), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(At(p, 28, 18), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(At(p, 32, 12), (Rgba{0, 0, 0, 255}));
        EXPECT_EQ(At(p, 12, 22), (Rgba{0, 0, 0, 255}));
    }
}

TEST_F(RenderTest, GroupAlphaAndVertexAlphaMultiply) {
    GameObject* group = Box("group", root, {0, 0, W, H});
    group->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Solid("white", group, {0, 0, 32, H}, {1, 1, 1, 1});
    Solid("faint", group, {32, 0, 32, H}, {1, 1, 1, 0.5f});
    SnapshotPixels p = Snap();
    EXPECT_NEAR(At(p, 10, 10).r, 128, 2);
    EXPECT_NEAR(At(p, 50, 10).r, 64, 2);
    group->GetComponent<CanvasGroup>()->alpha = 0;  // nothing drawn at all
    p = Snap();
    EXPECT_EQ(At(p, 10, 10), (Rgba{0, 0, 0, 255}));
}

TEST_F(RenderTest, ClipRectanglesAndMasksCutWhatLiesBelowThem) {
    GameObject* viewport = Box("viewport", root, {10, 10, 20, 20});
    viewport->AddComponent<RectClip>();
    Solid("clipped", viewport, {-10, -10, 40, 40}, {1, 0, 0, 1});  // covers 0..40 on screen
    GameObject* maskBox = Box("mask", root, {40, 10, 10, 10});
    maskBox->AddComponent<Image>();
    maskBox->AddComponent<Mask>()->showMaskGraphic = false;
    Solid("masked", maskBox, {-5, -5, 20, 20}, {0, 1, 0, 1});  // covers 35..55 on screen
    SnapshotPixels p = Snap();
    EXPECT_EQ(At(p, 15, 15), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(At(p, 5, 15), (Rgba{0, 0, 0, 255}));   // left of the clip
    EXPECT_EQ(At(p, 15, 32), (Rgba{0, 0, 0, 255}));  // above it
    EXPECT_EQ(At(p, 45, 15), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(At(p, 37, 15), (Rgba{0, 0, 0, 255}));  // outside the mask's shape
    EXPECT_EQ(At(p, 45, 22), (Rgba{0, 0, 0, 255}));

    // The hidden mask graphic itself is not drawn; shown, it is (white under the green).
    maskBox->GetComponent<Mask>()->showMaskGraphic = true;
    viewport->transform()->Find("clipped")->gameObject()->SetActive(false);
    p = Snap();
    EXPECT_EQ(At(p, 45, 15), (Rgba{0, 255, 0, 255}));
}

TEST_F(RenderTest, TexturesAreUprightAndUploadedAgainOnANewVersion) {
    Picture* pic = BoxGraphic<Picture>("pic", root, {0, 0, 20, 20});
    // Two rows: red on top, blue below (rows stored from the top, as images are).
    pic->pixels = {2, 2, {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255}};
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr);
    auto pixelAt = [&](int x, int y) {
        SDL_RenderFlush(sdl);
        const uint8_t* px = static_cast<const uint8_t*>(surface->pixels) + (H - 1 - y) * surface->pitch + x * 4;
        return Rgba{px[0], px[1], px[2], px[3]};
    };
    {
        render::SceneRenderer scene(sdl);
        EXPECT_EQ(scene.sdl(), sdl);
        scene.DrawFrame();
        EXPECT_EQ(pixelAt(10, 15), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(pixelAt(10, 4), (Rgba{0, 0, 255, 255}));

        for (size_t i = 0; i < 8; i += 4) pic->pixels.rgba[i] = 0, pic->pixels.rgba[i + 1] = 255;  // same version: the cached texture
        scene.DrawFrame();
        EXPECT_EQ(pixelAt(10, 15), (Rgba{255, 0, 0, 255}));
        pic->version = 2;
        scene.DrawFrame();
        EXPECT_EQ(pixelAt(10, 15), (Rgba{0, 255, 0, 255}));
        pic->pixels = {4, 4, std::vector<uint8_t>(64, 255)};  // a new size uploads too
        pic->version = 3;
        scene.DrawFrame();
        EXPECT_EQ(pixelAt(10, 15), (Rgba{255, 255, 255, 255}));
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

TEST_F(RenderTest, TextDrawsItsGlyphsFromTheAtlasInItsColour) {
    Screen::SetSize(160, 60);
    auto* text = BoxGraphic<Text>("label", root, {0, 0, 160, 60});
    text->setText("HI 确定");
    text->setFontSize(40);
    text->setColor({1, 1, 0, 1});
    SnapshotPixels p = Snap();
    int inked = 0, foreign = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            Rgba c = At(p, x, y);
            if (c.r == 255 && c.g == 255 && c.b == 0) ++inked;
            else if (c.b != 0 || c.r != c.g) ++foreign;  // antialiased yellow is r = g, b = 0
        }
    EXPECT_GT(inked, 300);
    EXPECT_EQ(foreign, 0);
    // The atlas holds the glyphs as white coverage; the mesh samples it.
    ASSERT_NE(text->mainTexture().image, nullptr);
    EXPECT_EQ(text->mainTexture().image->width, GlyphAtlas::WIDTH);
    text->setText(" ");
    p = Snap();
    EXPECT_EQ(At(p, 20, 20), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(text->mainTexture().image, nullptr);
}

TEST_F(RenderTest, TextsKeepTheirGlyphsWhenTheAtlasGrowsUnderThem) {
    Screen::SetSize(400, 300);
    auto* small = BoxGraphic<Text>("small", root, {0, 250, 400, 50});
    small->setText("Keel");
    small->setFontSize(30);
    SnapshotPixels before = Snap();
    // Another text whose glyphs the atlas has no room for: it grows while the frame is built.
    const uint64_t layout = GlyphAtlas::Shared().layoutVersion();
    auto* big = BoxGraphic<Text>("big", root, {0, 0, 400, 240});
    std::string many;
    for (char32_t c = 0x5000; c < 0x5040; ++c) uikit::AppendUtf8(many, c);
    big->setText(many);
    big->setFontSize(110);
    big->setHorizontalOverflow(HorizontalWrapMode::Overflow);
    SnapshotPixels after = Snap();
    EXPECT_NE(GlyphAtlas::Shared().layoutVersion(), layout);
    for (int y = 250; y < 300; ++y)
        for (int x = 0; x < 400; ++x) ASSERT_EQ(At(after, x, y), At(before, x, y)) << x << ", " << y;
}

TEST_F(RenderTest, ParticlesDrawAsQuadsInTheWorldAndOnTheirCanvas) {
    camera->orthographicSize = H / 2.0f;  // one world unit a pixel, the origin at the centre
    GameObject* world = GameObject::Create("sparks");
    auto* ps = world->AddComponent<ParticleSystem>();
    ps->m_Speed = 0;
    ps->m_Size = 6;
    ps->m_Color = {1, 0, 0, 1};
    ps->m_Rate = 0;
    ps->Emit(1);
    // Under the canvas: in canvas units (screen pixels here), above the canvas's graphics.
    Solid("panel", root, {0, 0, 20, 20}, {0, 0, 1, 1});
    GameObject* onUi = Box("burst", root, {10, 10, 0, 0});
    auto* ui = onUi->AddComponent<ParticleSystem>();
    ui->m_Speed = 0;
    ui->m_Size = 4;
    ui->m_Color = {0, 1, 0, 1};
    ui->m_Rate = 0;
    ui->Emit(1);
    SnapshotPixels p = Snap();
    EXPECT_EQ(At(p, W / 2, H / 2), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(At(p, W / 2 + 5, H / 2), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(At(p, 10, 10), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(At(p, 15, 15), (Rgba{0, 0, 255, 255}));
}

TEST_F(RenderTest, OverlaysDrawAfterTheSceneUntilRemoved) {
    Solid("red", root, {0, 0, W, H}, {1, 0, 0, 1});
    int calls = 0;
    const int id = render::SceneRenderer::AddOverlay([&](SDL_Renderer* r) {
        ++calls;
        SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
        SDL_Rect top{0, 0, W, 8};  // SDL's top-left origin
        SDL_RenderFillRect(r, &top);
    });
    SnapshotPixels p = Snap();
    EXPECT_EQ(At(p, 5, H - 2), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(At(p, 5, 5), (Rgba{255, 0, 0, 255}));
    render::SceneRenderer::RemoveOverlay(id);
    render::SceneRenderer::RemoveOverlay(id + 100);  // unknown: nothing happens
    p = Snap();
    EXPECT_EQ(At(p, 5, H - 2), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(calls, 1);
}

TEST_F(RenderTest, SnapshotsAreWrittenAsPngOrFailWithTheReason) {
    Solid("red", root, {0, 0, 32, H}, {1, 0, 0, 1});
    const std::filesystem::path dir = std::filesystem::path(KEEL_BINARY_DIR) / "render_test_out";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "frame.png").string();
    std::string error;
    ASSERT_TRUE(render::WriteSnapshot(file, &error)) << error;
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    EXPECT_EQ((Rgba{px[0], px[1], px[2], px[3]}), (Rgba{255, 0, 0, 255}));  // top left
    EXPECT_EQ((Rgba{px[(W - 1) * 4], px[(W - 1) * 4 + 1], px[(W - 1) * 4 + 2], 255}), (Rgba{0, 0, 0, 255}));
    stbi_image_free(px);

    EXPECT_FALSE(render::WriteSnapshot((dir / "missing" / "frame.png").string(), &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}  // namespace
}  // namespace keel::testing
