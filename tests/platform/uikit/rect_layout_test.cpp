// Rect resolution, screen rectangles through canvas scale and camera, and screen-to-local points.
#include "platform/uikit/rect_layout.h"

#include <gtest/gtest.h>

#include "tests/platform/uikit/uikit_fixture.h"

namespace keel::testing {
namespace {

// Checks rect placement against numbers worked out by hand, from a single parent and child up to
// screen pixels. The first test resolves rects inside a parent and compares them with the
// transform's own results, and the next two follow nested rects out to the screen and points back
// in, first through canvas scale, then through a camera. The last covers the scale factor itself.
// Expected values rest on a 1280 x 720 screen with y running upward. Rects are compared field by
// field within 0.001, which absorbs float rounding.
void ExpectRect(Rect got, Rect want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.width, want.width, 1e-3f);
    EXPECT_NEAR(got.height, want.height, 1e-3f);
}

struct ResolveCase {
    const char* what;
    // The initialisers below give anchor minimum, anchor maximum, pivot, size delta and anchored
    // position, in that order.
    Place place;
    Rect want;  // in a parent whose rectangle is {-200, -150, 400, 300}
};

class ResolveTest : public UiTest {};

TEST_F(ResolveTest, HandComputedRectanglesAgreeWithTheTransform) {
    // Size is the anchor span times the parent's size plus the size delta, and the pivot then
    // lands on the anchor point plus the offset. For "offset pivot" the anchor point is (0, 0), so
    // the pivot sits at (10, 0) and the 40 x 40 rect starts at 10 - 0.25 * 40 = 0 and 0 - 0.75 *
    // 40 = -30.
    const ResolveCase cases[] = {
        {"centred", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 50}, {0, 0}}, {-50, -25, 100, 50}},
        {"stretched with margins", {{0, 0}, {1, 1}, {.5f, .5f}, {-20, -20}, {0, 0}},
         {-190, -140, 380, 280}},
        {"bottom-left corner", {{0, 0}, {0, 0}, {0, 0}, {50, 60}, {10, 20}}, {-190, -130, 50, 60}},
        {"top-right corner", {{1, 1}, {1, 1}, {1, 1}, {80, 40}, {-5, -5}}, {115, 105, 80, 40}},
        {"top strip", {{0, 1}, {1, 1}, {.5f, 1}, {0, 30}, {0, 0}}, {-200, 120, 400, 30}},
        {"offset pivot", {{.5f, .5f}, {.5f, .5f}, {.25f, .75f}, {40, 40}, {10, 0}},
         {0, -30, 40, 40}},
    };
    // A rect is measured from its own pivot, so a centred pivot on 400 x 300 puts the lower left
    // corner at (-200, -150).
    GameObject* parent = Make("parent", root, {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {400, 300}});
    const Rect parentRect = Rt(parent)->rect();
    ExpectRect(parentRect, {-200, -150, 400, 300});
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.what);
        RectTransform* rt = Rt(Make(c.what, parent, c.place));
        Rect r = ResolveRect(*rt, parentRect);
        ExpectRect(r, c.want);
        // The engine's own rectangle and local position say the same.
        EXPECT_NEAR(rt->rect().width, r.width, 1e-3f);
        EXPECT_NEAR(rt->rect().height, r.height, 1e-3f);
        // The local position is where the pivot lies, not the corner. For "top-right corner" that
        // is 115 + 1 * 80 = 195, five units inside the parent's edge at 200.
        EXPECT_NEAR(rt->localPosition().x, r.x + rt->pivot().x * r.width, 1e-3f);
        EXPECT_NEAR(rt->localPosition().y, r.y + rt->pivot().y * r.height, 1e-3f);
    }
}

TEST_F(ResolveTest, ScaledCanvasPlacesNestedRectsOnScreen) {
    auto* scaler = root->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {640, 360};  // half the screen: scale 2
    GameObject* panel = Box("panel", root, {10, 20, 100, 50});
    // The anchors stretch inner over the 100 x 50 panel and the negative size delta trims it to 80
    // x 40, leaving margins of 10 and 5 units. At scale 2 these are 20 and 10 pixels, hence the
    // corner at (40, 50).
    GameObject* inner = Make("inner", panel, {{0, 0}, {1, 1}, {.5f, .5f}, {-20, -10}, {0, 0}});
    auto* g = inner->AddComponent<Graphic>();
    Canvas::UpdateDrawLists();

    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);
    ExpectRect(Rt(root)->rect(), {-320, -180, 640, 360});
    ExpectRect(ScreenRect(*Rt(panel)), {20, 40, 200, 100});
    ExpectRect(ScreenRect(*Rt(inner)), {40, 50, 160, 80});
    // Only inner has a Graphic, so the root and the panel add no entry.
    ASSERT_EQ(canvas->drawList().size(), 1u);
    EXPECT_EQ(canvas->drawList()[0].graphic.Get(), g);
    ExpectRect(canvas->drawList()[0].screenRect, {40, 50, 160, 80});

    // The pointer is divided by the scale once: screen (60, 70) is 10 x 10 units into inner.
    Vec2 local;
    ASSERT_TRUE(ScreenToLocalInRect(*Rt(inner), {60, 70}, nullptr, &local));
    EXPECT_NEAR(local.x, 10 - 40, 1e-3f);  // relative to inner's pivot (its centre)
    EXPECT_NEAR(local.y, 10 - 20, 1e-3f);
    Vec2 canvasPoint;
    // The middle of the screen maps to the root's centre, because canvas points are measured from
    // the root's pivot.
    ASSERT_TRUE(canvas->ScreenToCanvas({640, 360}, &canvasPoint));
    EXPECT_NEAR(canvasPoint.x, 0, 1e-3f);
    EXPECT_NEAR(canvasPoint.y, 0, 1e-3f);
}

TEST_F(ResolveTest, CameraCanvasProjectsThroughTheCamera) {
    GameObject* camGo = GameObject::Create("Main Camera");
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographicSize = 3.6f;  // 720 pixels = 7.2 units
    camGo->transform()->setPosition({5, -2, -10});
    canvas->renderMode = CanvasRenderMode::ScreenCamera;
    canvas->worldCamera = cam;
    // The camera stands at z = -10, so a plane 10 units ahead lies at z = 0 and its centre takes
    // the camera's x and y.
    canvas->planeDistance = 10;
    GameObject* box = Make("box", root, {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 100}, {0, 0}});
    Canvas::UpdateDrawLists();

    EXPECT_EQ(canvas->eventCamera(), cam);
    Vec3 world = Rt(box)->position();
    EXPECT_NEAR(world.x, 5, 1e-4f);
    EXPECT_NEAR(world.y, -2, 1e-4f);
    EXPECT_NEAR(world.z, 0, 1e-4f);
    // One world unit covers 100 pixels. The box is centred on the screen at (640, 360) and reaches
    // 50 pixels each way.
    ExpectRect(ScreenRect(*Rt(box)), {590, 310, 100, 100});
    Vec2 local;
    // The pointer is 25 pixels right of the box's centre and 10 above it; at scale 1 these are
    // also the local units.
    ASSERT_TRUE(ScreenToLocalInRect(*Rt(box), {665, 370}, cam, &local));
    EXPECT_NEAR(local.x, 25, 1e-2f);
    EXPECT_NEAR(local.y, 10, 1e-2f);
    Vec3 hit;
    ASSERT_TRUE(ScreenToWorldInRect(*Rt(box), {640, 360}, cam, &hit));
    EXPECT_NEAR(hit.x, 5, 1e-4f);
    EXPECT_NEAR(hit.z, 0, 1e-4f);
    // A rectangle turned edge-on to the camera is never met.
    Rt(box)->setLocalEulerAngles({0, 90, 0});
    // After the quarter turn about y, the view ray runs parallel to the rect's plane, so there is
    // no crossing point to return.
    EXPECT_FALSE(ScreenToWorldInRect(*Rt(box), {640, 360}, cam, &hit));
}

TEST_F(ResolveTest, ScalerFactors) {
    struct Case {
        CanvasScaleMode mode;
        Vec2 reference;
        float match;
        float want;
    };
    // Match 0 takes the width ratio and match 1 the height ratio, such as 720 / 1440 = 0.5. In
    // between, the ratios blend as powers: 2^0.5 * 0.5^0.5 = 1, where a plain average would give
    // 1.25. The constant mode ignores the reference size and uses the scaler's own 1.5.
    const Case cases[] = {
        {CanvasScaleMode::ScaleWithScreenSize, {640, 360}, 0, 2},
        {CanvasScaleMode::ScaleWithScreenSize, {1280, 1440}, 1, 0.5f},
        {CanvasScaleMode::ScaleWithScreenSize, {1280, 1440}, 0, 1},
        {CanvasScaleMode::ScaleWithScreenSize, {640, 1440}, 0.5f, 1},  // 2x wide, 0.5x high
        {CanvasScaleMode::ConstantPixelSize, {640, 360}, 0, 1.5f},
    };
    auto* scaler = root->AddComponent<CanvasScaler>();
    scaler->scaleFactor = 1.5f;
    for (const Case& c : cases) {
        scaler->uiScaleMode = c.mode;
        scaler->referenceResolution = c.reference;
        scaler->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.want, 1e-5f);
    }
    // The root follows the screen: its rectangle is the screen in canvas units.
    scaler->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {640, 360};
    // Both ratios become 3, so the rect stays 640 x 360 units while the root's scale grows and its
    // centre moves to x = 960.
    Screen::SetSize(1920, 1080);
    Canvas::UpdateDrawLists();
    ExpectRect(Rt(root)->rect(), {-320, -180, 640, 360});
    EXPECT_FLOAT_EQ(Rt(root)->localScale().x, 3);
    EXPECT_FLOAT_EQ(Rt(root)->position().x, 960);
    // The screen size is set through a static call, so it is put back to the size the other tests'
    // numbers assume.
    Screen::SetSize(1280, 720);
}

}  // namespace
}  // namespace keel::testing
