// Vertical list group, content size fitter and the rebuilder, checked against rectangles
// worked out by hand.
#include "platform/uikit/layout.h"

#include <gtest/gtest.h>

#include "platform/engine/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/uikit/image.h"

namespace keel::uikit {
namespace {

using engine::GameObject;
using engine::Rect;
using engine::RectTransform;
using engine::Vec2;

RectTransform* RectOf(GameObject* go) {
    return static_cast<RectTransform*>(go->transform());
}

// A child's rectangle in its parent's space (the parent's pivot at the origin, y up).
Rect InParent(GameObject* go) {
    RectTransform* rt = RectOf(go);
    Rect r = rt->rect();
    engine::Vec3 p = rt->localPosition();
    return {p.x + r.x, p.y + r.y, r.width, r.height};
}

// A source with fixed sizes per axis.
struct FixedSource : engine::Behaviour, LayoutSource {
    LayoutSizes sizes[2];
    int inputs[2] = {0, 0};
    void ComputeLayoutInput(int axis) override { ++inputs[axis]; }
    float LayoutMin(int axis) override { return sizes[axis].min; }
    float LayoutPreferred(int axis) override { return sizes[axis].preferred; }
    float LayoutFlexible(int axis) override { return sizes[axis].flexible; }
};

class LayoutTest : public ::testing::Test {
protected:
    LayoutTest() { LayoutRebuilder::RebuildDirtyLayouts(); }  // nothing left from other tests

    // A 200 x 500 content rectangle with its pivot at the top left, so child rectangles read
    // as distances from the top-left corner (y negative downwards).
    GameObject* Content() {
        GameObject* go = GameObject::Create("Content", GameObject::TransformKind::Rect);
        RectOf(go)->setPivot({0, 1});
        RectOf(go)->setSizeDelta({200, 500});
        return go;
    }
    GameObject* Child(GameObject* parent, Vec2 size, const char* name = "Item") {
        GameObject* go = GameObject::Create(name, GameObject::TransformKind::Rect);
        go->transform()->SetParent(parent->transform(), false);
        RectOf(go)->setSizeDelta(size);
        return go;
    }

    engine::Engine m_engine;
};

TEST_F(LayoutTest, StacksChildrenWithPaddingAndSpacing) {
    GameObject* content = Content();
    auto* list = content->AddComponent<VerticalLayoutGroup>();
    list->setPadding({10, 20, 5, 15});
    list->setSpacing(8);
    list->setChildForceExpandHeight(false);
    GameObject* a = Child(content, {50, 30});
    GameObject* b = Child(content, {60, 40});
    GameObject* hidden = Child(content, {70, 99});
    hidden->SetActive(false);
    GameObject* c = Child(content, {80, 50});
    LayoutRebuilder::ForceRebuild(RectOf(content));

    // Width: 200 - 10 - 20 (controlled, force-expanded); heights kept (no sources); the inactive
    // child takes no room.
    EXPECT_EQ(InParent(a), (Rect{10, -5 - 30, 170, 30}));
    EXPECT_EQ(InParent(b), (Rect{10, -43 - 40, 170, 40}));
    EXPECT_EQ(InParent(c), (Rect{10, -91 - 50, 170, 50}));
    EXPECT_EQ(InParent(hidden).height, 99);
    EXPECT_FLOAT_EQ(list->LayoutPreferred(1), 5 + 30 + 8 + 40 + 8 + 50 + 15);
}

TEST_F(LayoutTest, SharesSpaceBySourcesAndFlexibility) {
    GameObject* content = Content();
    auto* list = content->AddComponent<VerticalLayoutGroup>();
    list->setSpacing(10);
    GameObject* a = Child(content, {0, 0});
    GameObject* b = Child(content, {0, 0});
    auto* sa = a->AddComponent<FixedSource>();
    sa->sizes[1] = {20, 100, 0};
    auto* sb = b->AddComponent<FixedSource>();
    sb->sizes[1] = {20, 100, 3};
    list->setChildForceExpandHeight(false);
    LayoutRebuilder::ForceRebuild(RectOf(content));
    // 500 - 10 - 200 preferred = 290 spare, all of it to the only flexible child.
    EXPECT_EQ(InParent(a), (Rect{0, -100, 200, 100}));
    EXPECT_EQ(InParent(b), (Rect{0, -110 - 390, 200, 390}));

    // Short of space: between min and preferred in the same proportion (110 of 200 - 40).
    RectOf(content)->setSizeDelta({200, 100});
    LayoutRebuilder::ForceRebuild(RectOf(content));
    EXPECT_FLOAT_EQ(InParent(a).height, 20 + 80 * (90 - 40) / 160.0f);
    EXPECT_FLOAT_EQ(InParent(b).height, InParent(a).height);
    EXPECT_EQ(sa->inputs[0], 2);  // one input per axis per rebuild
    EXPECT_EQ(sa->inputs[1], 2);
}

TEST_F(LayoutTest, AlignsChildrenItDoesNotSize) {
    GameObject* content = Content();
    auto* list = content->AddComponent<VerticalLayoutGroup>();
    list->setChildControlWidth(false);
    list->setChildControlHeight(false);
    list->setChildForceExpandWidth(false);
    list->setChildForceExpandHeight(false);
    list->setChildAlignment(TextAnchor::MiddleCenter);
    list->setSpacing(10);
    GameObject* a = Child(content, {100, 40});
    GameObject* b = Child(content, {60, 50});
    LayoutRebuilder::ForceRebuild(RectOf(content));
    // Block of 100 high in 500: starts 200 down; each child centred across the 200 width.
    EXPECT_EQ(InParent(a), (Rect{50, -240, 100, 40}));
    EXPECT_EQ(InParent(b), (Rect{70, -300, 60, 50}));

    list->setChildAlignment(TextAnchor::LowerRight);
    LayoutRebuilder::ForceRebuild(RectOf(content));
    EXPECT_EQ(InParent(b), (Rect{140, -500, 60, 50}));
}

TEST_F(LayoutTest, FitterSizesItsRectToTheGroup) {
    GameObject* content = Content();
    auto* list = content->AddComponent<VerticalLayoutGroup>();
    list->setPadding({0, 0, 4, 6});
    list->setSpacing(2);
    auto* fitter = content->AddComponent<ContentSizeFitter>();
    fitter->setVerticalFit(FitMode::PreferredSize);
    GameObject* a = Child(content, {10, 30});
    a->AddComponent<FixedSource>()->sizes[1] = {12, 30, 0};
    Child(content, {10, 20});
    LayoutRebuilder::ForceRebuild(RectOf(content));
    EXPECT_FLOAT_EQ(RectOf(content)->rect().height, 4 + 30 + 2 + 20 + 6);
    EXPECT_FLOAT_EQ(RectOf(content)->rect().width, 200);  // horizontal unconstrained

    fitter->setVerticalFit(FitMode::MinSize);
    LayoutRebuilder::ForceRebuild(RectOf(content));
    EXPECT_FLOAT_EQ(RectOf(content)->rect().height, 4 + 12 + 2 + 0 + 6);  // no sources: min 0
}

TEST_F(LayoutTest, ImagesOfferTheirSpritesNativeSize) {
    GameObject* content = Content();
    auto* list = content->AddComponent<VerticalLayoutGroup>();
    list->setChildForceExpandWidth(false);
    list->setChildForceExpandHeight(false);
    auto pixels = std::make_shared<engine::Image>();
    pixels->width = pixels->height = 128;
    engine::Sprite sprite("icon", pixels, {0, 0, 64, 48});
    GameObject* icon = Child(content, {10, 10});
    auto* image = icon->AddComponent<Image>();
    image->setSprite(&sprite);
    GameObject* blank = Child(content, {10, 10});
    blank->AddComponent<Image>();  // no sprite: prefers nothing
    LayoutRebuilder::RebuildDirtyLayouts();
    EXPECT_EQ(InParent(icon), (Rect{0, -48, 64, 48}));
    EXPECT_EQ(InParent(blank), (Rect{0, -48, 0, 0}));
    image->setSprite(nullptr);  // marks the layout
    EXPECT_TRUE(LayoutRebuilder::HasDirtyLayouts());
}

TEST_F(LayoutTest, NestedGroupsMeasureInnerFirst) {
    GameObject* content = Content();
    content->AddComponent<VerticalLayoutGroup>()->setChildForceExpandHeight(false);
    GameObject* inner = Child(content, {0, 0}, "Inner");
    auto* innerList = inner->AddComponent<VerticalLayoutGroup>();
    innerList->setSpacing(5);
    innerList->setChildForceExpandHeight(false);
    Child(inner, {10, 10});
    Child(inner, {10, 15});
    LayoutRebuilder::ForceRebuild(RectOf(content));
    EXPECT_EQ(InParent(inner), (Rect{0, -30, 200, 30}));
}

TEST_F(LayoutTest, MarkingOnlyMarksAndEachRootRebuildsOncePerStep) {
    GameObject* content = Content();
    auto* list = content->AddComponent<VerticalLayoutGroup>();
    list->setChildForceExpandHeight(false);
    GameObject* a = Child(content, {10, 30});
    LayoutRebuilder::ForceRebuild(RectOf(content));
    LayoutRebuilder::RebuildDirtyLayouts();
    EXPECT_FALSE(LayoutRebuilder::HasDirtyLayouts());
    uint64_t before = LayoutRebuilder::rebuildCount();

    list->setSpacing(10);
    GameObject* b = Child(content, {10, 20});     // a new child is noticed by the step
    LayoutRebuilder::MarkLayoutDirty(RectOf(a));  // a child marks its group's layout
    LayoutRebuilder::MarkLayoutDirty(RectOf(content));
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), before);  // nothing computed yet
    EXPECT_NE(InParent(b).y, -60);

    EXPECT_EQ(LayoutRebuilder::RebuildDirtyLayouts(), 1);
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), before + 1);
    EXPECT_EQ(InParent(b), (Rect{0, -60, 200, 20}));
    EXPECT_EQ(LayoutRebuilder::RebuildDirtyLayouts(), 0);  // nothing changed since

    b->SetActive(false);  // deactivating a child is noticed too
    EXPECT_EQ(LayoutRebuilder::RebuildDirtyLayouts(), 1);
    list->setEnabled(false);
    list->setSpacing(20);
    EXPECT_EQ(LayoutRebuilder::RebuildDirtyLayouts(), 0);  // a disabled group places nothing
    list->setEnabled(true);
    EXPECT_EQ(LayoutRebuilder::RebuildDirtyLayouts(), 1);
}

TEST_F(LayoutTest, TheUiFrameStepRebuildsDirtyLayoutsOncePerFrame) {
    GameObject* content = Content();
    auto* list = content->AddComponent<VerticalLayoutGroup>();
    list->setChildForceExpandHeight(false);
    GameObject* a = Child(content, {10, 30});
    uint64_t before = LayoutRebuilder::rebuildCount();
    m_engine.Tick();  // the new group is laid out after LateUpdate
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), before + 1);
    EXPECT_EQ(InParent(a), (Rect{0, -30, 200, 30}));

    for (int i = 1; i <= 5; ++i) list->setSpacing(float(i));  // five marks
    Child(content, {10, 20});
    m_engine.Tick();
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), before + 2);
    m_engine.Tick();  // nothing changed
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), before + 2);
}

TEST_F(LayoutTest, MarksOfDestroyedObjectsAreDropped) {
    GameObject* content = Content();
    content->AddComponent<VerticalLayoutGroup>();
    LayoutRebuilder::MarkLayoutDirty(RectOf(content));
    engine::Engine::DestroyImmediate(content);
    EXPECT_EQ(LayoutRebuilder::RebuildDirtyLayouts(), 0);
    EXPECT_FALSE(LayoutRebuilder::HasDirtyLayouts());
}

}  // namespace
}  // namespace keel::uikit
