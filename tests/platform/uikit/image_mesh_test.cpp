// Meshes: filled images really cut, native size, outline copies, effects in component order and
// rebuilds only when dirty or resized.
#include "platform/uikit/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/uikit/image_fill.h"
#include "platform/uikit/outline.h"
#include "tests/platform/uikit/uikit_fixture.h"

namespace keel::testing {
namespace {

// The area the mesh's triangles cover.
float MeshArea(const VertexMesh& m) {
    float area = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
             c = m.vertices[m.indices[i + 2]].position;
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
}

bool AllInside(const VertexMesh& m, Rect r) {
    for (const UiVertex& v : m.vertices)
        if (v.position.x < r.x - 1e-3f || v.position.x > r.Max().x + 1e-3f ||
            v.position.y < r.y - 1e-3f || v.position.y > r.Max().y + 1e-3f)
            return false;
    return true;
}

class ImageMesh : public UiTest {
protected:
    ImageMesh() {
        img = Make("img", root, {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {200, 100}})
                  ->AddComponent<Image>();
        img->setType(ImageType::Filled);
    }
    Rect ImgRect() { return Rt(img->gameObject())->rect(); }
    Image* img;
};

TEST_F(ImageMesh, FilledMeshesCoverTheirShare) {
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        bool clockwise;
        float share;  // of the 200 x 100 rectangle
        Rect within;  // in pivot space: the rectangle is {-100, -50, 200, 100}
    };
    const Case cases[] = {
        {FillMethod::Horizontal, 0, 0.25f, true, 0.25f, {-100, -50, 50, 100}},
        {FillMethod::Horizontal, 1, 0.25f, true, 0.25f, {50, -50, 50, 100}},
        {FillMethod::Vertical, 0, 0.5f, true, 0.5f, {-100, -50, 200, 50}},
        {FillMethod::Vertical, 1, 0.3f, true, 0.3f, {-100, 20, 200, 30}},
        {FillMethod::Radial360, 0, 0.5f, true, 0.5f, {-100, -50, 100, 100}},   // left half
        {FillMethod::Radial360, 0, 0.5f, false, 0.5f, {0, -50, 100, 100}},     // right half
        {FillMethod::Radial360, 2, 1, true, 1, {-100, -50, 200, 100}},
        {FillMethod::Radial180, 0, 0.5f, true, 0.5f, {-100, -50, 100, 100}},
        {FillMethod::Radial90, 0, 1, true, 1, {-100, -50, 200, 100}},
        // 45° clockwise from the left edge of a 2:1 rectangle: the triangle up to (0, 50).
        {FillMethod::Radial90, 0, 0.5f, true, 0.25f, {-100, -50, 100, 100}},
        {FillMethod::Horizontal, 0, 0, true, 0, {-100, -50, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.method) << "/" << c.origin << "/" << c.amount
                                          << (c.clockwise ? " cw" : " ccw"));
        img->setFillMethod(c.method);
        img->setFillOrigin(c.origin);
        img->setFillAmount(c.amount);
        img->setFillClockwise(c.clockwise);
        const VertexMesh& m = img->mesh();
        EXPECT_NEAR(MeshArea(m), c.share * 20000, 1);
        EXPECT_TRUE(AllInside(m, c.within));
    }
    // The amount is clamped.
    img->setFillAmount(3);
    EXPECT_FLOAT_EQ(img->fillAmount(), 1);
    img->setFillAmount(-1);
    EXPECT_FLOAT_EQ(img->fillAmount(), 0);
}

TEST_F(ImageMesh, RadialQuartersOfASquare) {
    // From the centre of a square every quarter turn adds a quarter, whichever the origin.
    for (int origin = 0; origin < 4; ++origin)
        for (float amount : {0.25f, 0.5f, 0.75f}) {
            auto fan = FillOutline({0, 0, 10, 10}, FillMethod::Radial360, origin, amount, true);
            VertexMesh m;
            for (Vec2 p : fan) m.vertices.push_back({{p.x, p.y, 0}, {}, {}});
            for (uint32_t i = 1; i + 1 < fan.size(); ++i) m.AddTriangle(0, i, i + 1);
            EXPECT_NEAR(MeshArea(m), amount * 100, 1e-3f) << origin << " " << amount;
        }
}

TEST_F(ImageMesh, SpriteUvNativeSizeAndPreserveAspect) {
    auto pixels = std::make_shared<engine::Image>();
    pixels->width = 256;
    pixels->height = 128;
    engine::Sprite sprite("icon", pixels, {64, 0, 64, 32});  // top row of the texture
    img->setType(ImageType::Simple);
    img->setSprite(&sprite);
    const VertexMesh& m = img->mesh();
    ASSERT_EQ(m.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(m.vertices[0].uv.x, 0.25f);   // bottom left of the sprite
    EXPECT_FLOAT_EQ(m.vertices[0].uv.y, 0.75f);
    EXPECT_FLOAT_EQ(m.vertices[2].uv.x, 0.5f);    // top right
    EXPECT_FLOAT_EQ(m.vertices[2].uv.y, 1);

    img->setPreserveAspect(true);  // a 2:1 sprite in a 200 x 100 rect: fits exactly
    Rt(img->gameObject())->setSizeDelta({200, 200});
    const VertexMesh& fit = img->mesh();
    EXPECT_NEAR(MeshArea(fit), 200 * 100, 1);

    img->SetNativeSize();
    EXPECT_EQ(Rt(img->gameObject())->rect().Size(), (Vec2{64, 32}));

    // Tiled: whole sprites from the bottom left, the last column and row cut (uv cut alike).
    img->setType(ImageType::Tiled);
    Rt(img->gameObject())->setSizeDelta({160, 40});
    const VertexMesh& tiles = img->mesh();
    EXPECT_EQ(tiles.quadCount(), 3 * 2);
    EXPECT_NEAR(MeshArea(tiles), 160 * 40, 1e-2f);
    const UiVertex& lastTopRight = tiles.vertices[tiles.vertices.size() - 2];
    EXPECT_FLOAT_EQ(lastTopRight.uv.x, 0.25f + 0.25f * 32 / 64);
    EXPECT_FLOAT_EQ(lastTopRight.uv.y, 0.75f + 0.25f * 8 / 32);
    img->setSprite(nullptr);
    img->SetNativeSize();  // nothing to size by
    EXPECT_EQ(Rt(img->gameObject())->rect().Size(), (Vec2{160, 40}));
}

// An effect that records when it ran by recolouring every vertex.
struct Tint : MeshEffect {
    Color c;
    void ModifyMesh(VertexMesh& m) override {
        for (UiVertex& v : m.vertices) v.color = c;
    }
};

// A graphic that counts how often its mesh is filled.
struct Counted : Graphic {
    int fills = 0;
    void OnPopulateMesh(VertexMesh& m) override {
        ++fills;
        Graphic::OnPopulateMesh(m);
    }
};

TEST_F(ImageMesh, OutlineAddsFourTintedCopiesBehind) {
    img->setType(ImageType::Simple);
    img->setColor({1, 1, 1, 0.5f});
    auto* o = img->gameObject()->AddComponent<Outline>();
    o->setEffectColor({1, 0, 0, 0.8f});
    o->setEffectDistance({2, -3});
    const VertexMesh& m = img->mesh();
    ASSERT_EQ(m.quadCount(), 5);
    ASSERT_EQ(m.vertices.size(), 20u);
    // Copies first, shifted and tinted with the graphic's alpha; the original last, unchanged.
    EXPECT_FLOAT_EQ(m.vertices[0].position.x, -100 + 2);
    EXPECT_FLOAT_EQ(m.vertices[0].position.y, -50 - 3);
    EXPECT_FLOAT_EQ(m.vertices[0].color.r, 1);
    EXPECT_FLOAT_EQ(m.vertices[0].color.g, 0);
    EXPECT_FLOAT_EQ(m.vertices[0].color.a, 0.4f);
    EXPECT_FLOAT_EQ(m.vertices[16].position.x, -100);
    EXPECT_EQ(m.vertices[16].color, (Color{1, 1, 1, 0.5f}));
    o->setUseGraphicAlpha(false);
    EXPECT_FLOAT_EQ(img->mesh().vertices[0].color.a, 0.8f);
    o->setEnabled(false);
    EXPECT_EQ(img->mesh().quadCount(), 1);
}

TEST_F(ImageMesh, EffectsRunInComponentOrderAndMeshesRebuildOnlyWhenNeeded) {
    auto* g = BoxGraphic<Counted>("g", root, {0, 0, 10, 10});
    auto* first = g->gameObject()->AddComponent<Tint>();
    first->c = {1, 0, 0, 1};
    auto* second = g->gameObject()->AddComponent<Tint>();
    second->c = {0, 0, 1, 1};
    EXPECT_EQ(g->mesh().vertices[0].color, (Color{0, 0, 1, 1}));  // the later effect wins
    EXPECT_EQ(g->fills, 1);
    g->mesh();
    eng().Tick();  // the frame's rebuild finds nothing dirty
    EXPECT_EQ(g->fills, 1);
    g->setColor({0, 1, 0, 1});
    eng().Tick();
    EXPECT_EQ(g->fills, 2);
    Rt(g->gameObject())->setSizeDelta({20, 10});  // a resize rebuilds too
    eng().Tick();
    EXPECT_EQ(g->fills, 3);
    EXPECT_NEAR(MeshArea(g->mesh()), 200, 1e-3f);
    second->setEnabled(false);
    EXPECT_EQ(g->mesh().vertices[0].color, (Color{1, 0, 0, 1}));
}

}  // namespace
}  // namespace keel::testing
