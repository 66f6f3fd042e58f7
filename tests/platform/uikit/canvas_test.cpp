// The canvas pass and raycasts: hierarchy draw order kept until the hierarchy changes, canvas
// group rules, clip areas and masks, and which graphic a point hits.
#include "platform/uikit/canvas.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/uikit/mask.h"
#include "tests/platform/uikit/uikit_fixture.h"

namespace keel::testing {
namespace {

// Checks what the canvas pass draws and what a point hits, both read back as lists of object
// names. A test builds boxes under the fixture's canvas, changes the hierarchy, a transform, a
// group or a mask, and compares again. Order and ItemOf refresh the draw lists before reading
// them, while Hits goes straight to the event system, so raycasts must notice changes on their
// own. The last two tests run engine frames instead, to watch graphics get their meshes.
class CanvasPassTest : public UiTest {
protected:
    // Bottom first: later names are painted over earlier ones. An item whose graphic is gone is
    // listed as "<gone>", so a stale entry shows up as a failed comparison and not as a null
    // dereference.
    std::vector<std::string> Order() {
        Canvas::UpdateDrawLists();
        std::vector<std::string> names;
        for (const DrawItem& d : canvas->drawList())
            names.push_back(d.graphic ? d.graphic->gameObject()->name() : "<gone>");
        return names;
    }
    // The names of what lies under p, topmost first.
    std::vector<std::string> Hits(Vec2 p) {
        std::vector<std::string> names;
        for (const RaycastHit& h : EventSystem::current()->RaycastAll(p))
            names.push_back(h.gameObject->name());
        return names;
    }
    // Throws when g has no item, so asking about an undrawn graphic fails the test at once. The
    // result refers into the canvas's list: read it before the next call, which updates the lists
    // again.
    const DrawItem& ItemOf(const Graphic* g) {
        Canvas::UpdateDrawLists();
        for (const DrawItem& d : canvas->drawList())
            if (d.graphic.Get() == g) return d;
        throw std::runtime_error("not drawn");
    }
};

using Names = std::vector<std::string>;

TEST_F(CanvasPassTest, DrawOrderFollowsTheHierarchyAndItsChanges) {
    GameObject* a = BoxGraphic("a", root, {0, 0, 100, 100})->gameObject();
    BoxGraphic("a1", a, {0, 0, 50, 50});
    BoxGraphic("a2", a, {0, 0, 50, 50});
    GameObject* b = BoxGraphic("b", root, {0, 0, 100, 100})->gameObject();
    // Parents come before their children and siblings keep their order. All four boxes cover (10,
    // 10), so the hits are the same names reversed.
    EXPECT_EQ(Order(), (Names{"a", "a1", "a2", "b"}));
    EXPECT_EQ(Hits({10, 10}), (Names{"b", "a2", "a1", "a"}));

    b->transform()->SetAsFirstSibling();
    EXPECT_EQ(Order(), (Names{"b", "a", "a1", "a2"}));
    // Deactivating a takes its children out as well, while disabling b's graphic further down
    // removes just that one item.
    a->SetActive(false);
    EXPECT_EQ(Order(), (Names{"b"}));
    a->SetActive(true);
    b->GetComponent<Graphic>()->setEnabled(false);
    EXPECT_EQ(Order(), (Names{"a", "a1", "a2"}));
    b->GetComponent<Graphic>()->setEnabled(true);
    // Destroyed with no frame in between, so the next list must already be without a and both its
    // children.
    Engine::DestroyImmediate(a);
    EXPECT_EQ(Order(), (Names{"b"}));
}

TEST_F(CanvasPassTest, RectanglesFollowEveryChangeThatMovesThem) {
    auto* box = BoxGraphic("box", root, {0, 0, 100, 100});
    EXPECT_EQ(Hits({50, 50}), (Names{"box"}));
    Rt(box->gameObject())->setAnchoredPosition({200, 0});  // a transform setter
    // No list update is requested between the setter and this raycast: the raycast has to work
    // with the new position itself.
    EXPECT_EQ(Hits({50, 50}), (Names{}));
    EXPECT_EQ(Hits({250, 50}), (Names{"box"}));
    // The box shrinks about its lower left corner, from x 200..300 to 200..250, so 280 now misses
    // it.
    Rt(box->gameObject())->setLocalScale({0.5f, 0.5f, 1});
    EXPECT_EQ(Hits({280, 50}), (Names{}));
    EXPECT_EQ(ItemOf(box).screenRect, (Rect{200, 0, 50, 50}));

    // The screen and the scaler move a screen canvas's rectangles without a setter being called.
    auto* scaler = root->AddComponent<CanvasScaler>();
    scaler->scaleFactor = 2;
    // Canvas units times 2: x 200 becomes 400, and the width of 100 * 0.5 becomes 100 pixels.
    EXPECT_EQ(ItemOf(box).screenRect, (Rect{400, 0, 100, 100}));
    Rt(box->gameObject())->setAnchorMin({1, 1});
    Rt(box->gameObject())->setAnchorMax({1, 1});
    Screen::SetSize(1000, 500);
    // At scale 2 the 1000 by 500 screen is 500 by 250 canvas units. The box sits 200 units right
    // of the top right corner, at (700, 250), which is (1400, 500) in pixels.
    EXPECT_EQ(ItemOf(box).screenRect, (Rect{1400, 500, 100, 100}));
    Screen::SetSize(1280, 720);

    // A world canvas's rectangles follow the camera's size.
    auto* cam = GameObject::Create("Main Camera")->AddComponent<Camera>();
    cam->transform()->setPosition({0, 0, -10});
    canvas->renderMode = CanvasRenderMode::World;
    Rt(root)->setLocalScale({0.01f, 0.01f, 0.01f});
    Rt(box->gameObject())->setAnchorMin({0.5f, 0.5f});
    Rt(box->gameObject())->setAnchorMax({0.5f, 0.5f});
    Rt(box->gameObject())->setAnchoredPosition({0, 0});
    Rt(box->gameObject())->setLocalScale({1, 1, 1});
    // The width is copied before the camera changes, and the check compares the two widths, so it
    // does not depend on the actual pixel size.
    float before = ItemOf(box).screenRect.width;
    cam->orthographicSize = 10;  // twice the view: half the size on screen
    EXPECT_NEAR(ItemOf(box).screenRect.width, before / 2, 1e-3f);
}

TEST_F(CanvasPassTest, RaycastSkipsWhatIsNotATargetAndOrdersCanvases) {
    auto* low = BoxGraphic("low", root, {0, 0, 100, 100});
    auto* high = BoxGraphic("high", root, {50, 50, 100, 100});
    EXPECT_EQ(Hits({60, 60}), (Names{"high", "low"}));
    EXPECT_EQ(Hits({10, 10}), (Names{"low"}));
    EXPECT_EQ(Hits({200, 200}), (Names{}));
    high->raycastTarget = false;
    EXPECT_EQ(Hits({60, 60}), (Names{"low"}));
    high->raycastTarget = true;

    // A second root canvas with a higher sorting order lies above the first.
    GameObject* top = GameObject::Create("Popup", GameObject::TransformKind::Rect);
    top->AddComponent<Canvas>()->sortingOrder = 5;
    BoxGraphic("popup", top, {0, 0, 100, 100});
    EXPECT_EQ(Hits({60, 60}), (Names{"popup", "high", "low"}));
    // Now below the first canvas's order, so popup drops to the end of the hits although its
    // canvas was made last.
    top->GetComponent<Canvas>()->sortingOrder = -1;
    EXPECT_EQ(Hits({60, 60}), (Names{"high", "low", "popup"}));
    (void)low;
}

TEST_F(CanvasPassTest, AWorldCanvasIsHitThroughTheMainCamera) {
    GameObject::Create("Main Camera")->AddComponent<Camera>()->transform()->setPosition({0, 0, -10});
    canvas->renderMode = CanvasRenderMode::World;
    Rt(root)->setSizeDelta({400, 400});
    Rt(root)->setLocalScale({0.01f, 0.01f, 0.01f});  // 100 canvas units = 1 world unit = 72 px
    Make("sign", root, {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 100}, {0, 0}})
        ->AddComponent<Graphic>();
    // The sign is 72 pixels square and centred on the 1280 by 720 screen, so it covers x 604..676:
    // 670 hits and 680 misses.
    EXPECT_EQ(Hits({640 + 30, 360}), (Names{"sign"}));
    EXPECT_EQ(Hits({640 + 40, 360}), (Names{}));
    // Index 0 is the sign because it is the canvas's sole graphic.
    Rect r = canvas->drawList()[0].screenRect;
    EXPECT_NEAR(r.x, 604, 1e-3f);
    EXPECT_NEAR(r.y, 324, 1e-3f);
    EXPECT_NEAR(r.width, 72, 1e-3f);
}

TEST_F(CanvasPassTest, CanvasGroupRules) {
    GameObject* outer = Box("outer", root, {0, 0, 200, 200});
    auto* og = outer->AddComponent<CanvasGroup>();
    og->alpha = 0.5f;
    GameObject* inner = Box("inner", outer, {0, 0, 100, 100});
    auto* ig = inner->AddComponent<CanvasGroup>();
    ig->alpha = 0.4f;
    auto* leaf = BoxGraphic("leaf", inner, {0, 0, 50, 50});
    auto* side = BoxGraphic("side", outer, {100, 100, 50, 50});

    // 0.5 * 0.4 for leaf, while side sits under outer alone and keeps 0.5.
    EXPECT_FLOAT_EQ(ItemOf(leaf).alpha, 0.2f);  // alpha multiplies down the tree
    EXPECT_FLOAT_EQ(ItemOf(side).alpha, 0.5f);
    EXPECT_FLOAT_EQ(CanvasGroup::GroupAlpha(leaf->gameObject()), 0.2f);
    // The walk up the tree now stops at inner, so outer's 0.5 drops out and 0.4 is left.
    ig->ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(ItemOf(leaf).alpha, 0.4f);
    ig->ignoreParentGroups = false;
    og->setEnabled(false);  // a disabled group counts for nothing
    EXPECT_FLOAT_EQ(ItemOf(leaf).alpha, 0.4f);
    og->setEnabled(true);

    // Interaction: every group above must allow it, up to one ignoring its parents.
    og->interactable = false;
    EXPECT_FALSE(CanvasGroup::GroupsAllowInteraction(leaf->gameObject()));
    ig->ignoreParentGroups = true;
    EXPECT_TRUE(CanvasGroup::GroupsAllowInteraction(leaf->gameObject()));
    // inner's flag shields what is inside inner; side has no group of its own between it and
    // outer, so outer still forbids it.
    EXPECT_FALSE(CanvasGroup::GroupsAllowInteraction(side->gameObject()));
    ig->ignoreParentGroups = false;

    // Raycasts pass through a subtree whose group blocks none, to what lies below.
    auto* under = BoxGraphic("under", root, {0, 0, 300, 300});
    // As first sibling it is drawn before outer's subtree and so lies beneath leaf. outer and
    // inner carry no graphic, which is why they are missing from the hits.
    under->gameObject()->transform()->SetAsFirstSibling();
    EXPECT_EQ(Hits({10, 10}), (Names{"leaf", "under"}));
    ig->blocksRaycasts = false;
    EXPECT_EQ(Hits({10, 10}), (Names{"under"}));
    // Blocking no raycasts does not stop drawing: leaf still has its item, or ItemOf would throw.
    EXPECT_FALSE(ItemOf(leaf).blocksRaycasts);
    EXPECT_FALSE(CanvasGroup::GroupsBlockRaycasts(leaf->gameObject()));
    og->blocksRaycasts = false;
    ig->blocksRaycasts = true;
    // The roles are swapped: outer lets raycasts through, but inner ignores it and blocks, so leaf
    // is hit again.
    ig->ignoreParentGroups = true;
    EXPECT_EQ(Hits({10, 10}), (Names{"leaf", "under"}));
}

TEST_F(CanvasPassTest, ClipAreasAndMasksCutDrawingAndHits) {
    GameObject* viewport = Box("viewport", root, {100, 100, 200, 100});
    viewport->AddComponent<RectClip>();
    auto* inside = BoxGraphic("inside", viewport, {10, 10, 50, 50});
    auto* across = BoxGraphic("across", viewport, {180, 10, 100, 50});  // sticks out right
    auto* outside = BoxGraphic("outside", viewport, {250, 10, 50, 50});
    auto* free = BoxGraphic<MaskableGraphic>("free", viewport, {300, 0, 50, 50});
    free->maskable = false;

    // The viewport covers x 100..300 and y 100..200 on screen. The reference is read in full
    // before the next ItemOf call updates the lists.
    const DrawItem& in = ItemOf(inside);
    EXPECT_TRUE(in.clipped);
    EXPECT_EQ(in.clipRect, (Rect{100, 100, 200, 100}));
    EXPECT_TRUE(ItemOf(across).insideMasks);
    // A graphic wholly outside the clip keeps its item and is marked by insideMasks instead of
    // being left out.
    EXPECT_FALSE(ItemOf(outside).insideMasks);
    EXPECT_FALSE(ItemOf(free).clipped);
    // across spans x 280..380 and the clip ends at 300, so 290 hits it and 310 does not.
    EXPECT_EQ(Hits({290, 120}), (Names{"across"}));  // inside the clip
    EXPECT_EQ(Hits({310, 120}), (Names{}));          // across's part outside the clip
    EXPECT_EQ(Hits({360, 120}), (Names{}));          // outside entirely
    EXPECT_EQ(Hits({420, 120}), (Names{"free"}));    // not maskable: whole

    // A mask cuts by its graphic; with showMaskGraphic off that graphic is not shown.
    auto* shape = BoxGraphic("shape", root, {500, 500, 100, 100});
    auto* mask = shape->gameObject()->AddComponent<Mask>();
    auto* content = BoxGraphic("content", shape->gameObject(), {50, 50, 100, 100});
    GameObject* nested = Box("nested", shape->gameObject(), {0, 0, 100, 100});
    nested->AddComponent<Graphic>();
    nested->AddComponent<Mask>();
    auto* deep = BoxGraphic("deep", nested, {0, 0, 10, 10});
    // A mask does not count for its own graphic, just for what is below it: shape has 0, content
    // 1, and deep, under both masks, 2.
    EXPECT_EQ(ItemOf(shape).stencilDepth, 0);
    EXPECT_EQ(ItemOf(content).stencilDepth, 1);
    EXPECT_EQ(ItemOf(deep).stencilDepth, 2);
    EXPECT_EQ(Hits({560, 560}), (Names{"nested", "content", "shape"}));
    // content covers 550..650 both ways but shape ends at 600, so the point lies on content and is
    // still cut away.
    EXPECT_EQ(Hits({620, 620}), (Names{}));  // content outside the mask's shape
    // Hiding the mask's graphic keeps its item with visible off, and the children stay visible.
    mask->showMaskGraphic = false;
    EXPECT_FALSE(ItemOf(shape).visible);
    EXPECT_TRUE(ItemOf(content).visible);
}

TEST_F(CanvasPassTest, TheFrameRebuildsMeshesOfDrawnGraphicsAfterLayout) {
    auto* g = BoxGraphic("g", root, {0, 0, 10, 10});
    int layouts = 0;
    // The listener captures locals by reference and the event is reached through a static call, so
    // it has to be removed before the test ends.
    int id = Canvas::beforeMeshRebuild().AddListener([&] {
        ++layouts;
        EXPECT_TRUE(g->verticesDirty());  // layout runs before the meshes are built
    });
    eng().Tick();
    Canvas::beforeMeshRebuild().RemoveListener(id);
    EXPECT_EQ(layouts, 1);
    EXPECT_FALSE(g->verticesDirty());
    EXPECT_EQ(g->mesh().quadCount(), 1);
}

// A graphic whose mesh cannot be made.
struct Broken : Graphic {
    void OnPopulateMesh(VertexMesh&) override { throw std::runtime_error("no glyphs"); }
};

TEST_F(CanvasPassTest, AFailingMeshIsLoggedOnceAndTheOthersAreBuilt) {
    BoxGraphic<Broken>("broken", root, {0, 0, 10, 10});
    auto* fine = BoxGraphic("fine", root, {0, 0, 10, 10});
    // Three frames give the failure a chance to repeat; a message per frame would make the count
    // 3.
    eng().RunFrames(3);
    EXPECT_FALSE(fine->verticesDirty());
    int failures = 0;
    for (const auto& l : logs) failures += l.second == "mesh of broken: no glyphs";
    EXPECT_EQ(failures, 1);
}

}  // namespace
}  // namespace keel::testing
