// Transforms and rect transforms: hierarchy, world pose, paths and rectangles.
#include <gtest/gtest.h>

#include "platform/engine/rect_transform.h"
#include "tests/platform/engine/engine_fixture.h"

using namespace keel::engine;

namespace {
class Transforms : public keel::testing::EngineTest {};

void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}
}  // namespace

TEST_F(Transforms, SetParentKeepsOrResetsWorldPose) {
    Transform* parent = GameObject::Create("P")->transform();
    parent->setLocalPosition({10, 0, 0});
    parent->setLocalEulerAngles({0, 0, 90});
    parent->setLocalScale({2, 2, 2});
    Transform* a = GameObject::Create("A")->transform();
    a->setLocalPosition({10, 4, 0});
    a->SetParent(parent, true);
    ExpectNear(a->position(), {10, 4, 0});
    ExpectNear(a->localPosition(), {2, 0, 0});
    ExpectNear(a->lossyScale(), {1, 1, 1});
    Transform* b = GameObject::Create("B")->transform();
    b->setLocalPosition({1, 0, 0});
    b->SetParent(parent, false);
    ExpectNear(b->localPosition(), {1, 0, 0});
    ExpectNear(b->position(), {10, 2, 0});
    b->SetParent(nullptr, true);
    ExpectNear(b->position(), {10, 2, 0});
    EXPECT_EQ(parent->childCount(), 1);
}

TEST_F(Transforms, SetParentRefusesCycles) {
    Transform* a = GameObject::Create("A")->transform();
    Transform* b = GameObject::Create("B")->transform();
    b->SetParent(a);
    a->SetParent(b);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->parent(), a);
}

TEST_F(Transforms, EulerRoundTripAndOrder) {
    struct Case { Vec3 e; };
    for (Vec3 e : {Vec3{0, 0, 0}, Vec3{30, 45, 60}, Vec3{0, 270, 0}, Vec3{350, 10, 200}}) {
        SCOPED_TRACE(e.x + e.y + e.z);
        Quat q = Quat::Euler(e);
        Quat back = Quat::Euler(q.EulerAngles());
        ExpectNear(back * Vec3{1, 2, 3}, q * Vec3{1, 2, 3});
    }
    ExpectNear(Quat::Euler(0, 90, 0) * Vec3{1, 0, 0}, {0, 0, -1});
    ExpectNear(Quat::Euler(0, 0, 90) * Vec3{1, 0, 0}, {0, 1, 0});
}

TEST_F(Transforms, FindByPathOfDirectChildren) {
    Transform* root = GameObject::Create("UpdatePanel")->transform();
    Transform* panel = GameObject::Create("Panel")->transform();
    Transform* update = GameObject::Create("update")->transform();
    Transform* bar = GameObject::Create("progress")->transform();
    panel->SetParent(root);
    update->SetParent(panel);
    bar->SetParent(update);
    EXPECT_EQ(root->Find("Panel/update/progress"), bar);
    EXPECT_EQ(root->Find("Panel"), panel);
    EXPECT_EQ(root->Find("progress"), nullptr);  // not a direct child
    EXPECT_EQ(root->Find("Panel/missing"), nullptr);
    update->gameObject()->SetActive(false);
    EXPECT_EQ(root->Find("Panel/update/progress"), bar);  // inactive objects are found by path
}

TEST_F(Transforms, SiblingOrder) {
    Transform* p = GameObject::Create("P")->transform();
    Transform* a = GameObject::Create("a")->transform();
    Transform* b = GameObject::Create("b")->transform();
    Transform* c = GameObject::Create("c")->transform();
    a->SetParent(p);
    b->SetParent(p);
    c->SetParent(p);
    c->SetAsFirstSibling();
    EXPECT_EQ(p->GetChild(0), c);
    a->SetAsLastSibling();
    EXPECT_EQ(p->GetChild(2), a);
    EXPECT_EQ(b->GetSiblingIndex(), 1);
}

TEST_F(Transforms, RectFromParentAnchorsAndOffsets) {
    auto* canvas = static_cast<RectTransform*>(
        GameObject::Create("Canvas", GameObject::TransformKind::Rect)->transform());
    canvas->setSizeDelta({1280, 720});
    auto* child = static_cast<RectTransform*>(
        GameObject::Create("C", GameObject::TransformKind::Rect)->transform());
    child->SetParent(canvas, false);
    child->setAnchorMin({0, 0});
    child->setAnchorMax({1, 1});
    child->setSizeDelta({-20, -40});
    EXPECT_EQ(child->rect(), (Rect{-630, -340, 1260, 680}));
    EXPECT_EQ(child->offsetMin(), (Vec2{10, 20}));
    EXPECT_EQ(child->offsetMax(), (Vec2{-10, -20}));
    child->setOffsetMin({0, 0});
    EXPECT_EQ(child->sizeDelta(), (Vec2{-10, -20}));
    EXPECT_EQ(child->anchoredPosition(), (Vec2{-5, -10}));
    // A corner-anchored child sits at its anchor plus the anchored position.
    auto* corner = static_cast<RectTransform*>(
        GameObject::Create("K", GameObject::TransformKind::Rect)->transform());
    corner->SetParent(canvas, false);
    corner->setAnchorMin({0, 1});
    corner->setAnchorMax({0, 1});
    corner->setAnchoredPosition3D({50, -50, 3});
    EXPECT_EQ(corner->localPosition(), (Vec3{-590, 310, 3}));
    corner->setLocalPosition({0, 0, 0});
    EXPECT_EQ(corner->anchoredPosition(), (Vec2{640, -360}));
}
