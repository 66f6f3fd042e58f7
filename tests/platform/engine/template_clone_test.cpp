// Instantiate of live hierarchies (reference remapping, clone flags, placement) and the JSON dump.
#include <gtest/gtest.h>

#include "platform/engine/game_object_template.h"
#include "platform/engine/instantiate.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/scene_layout.h"
#include "tests/platform/engine/template_fixture.h"

using namespace keel::engine;
using keel::testing::FastMover;
using keel::testing::Mover;
using keel::testing::TemplateTest;

namespace {

// Root (FastMover) -> Arm (Collider) -> Hand; the mover points inside and at an outside object.
struct Rig {
    GameObject* root;
    GameObject* arm;
    GameObject* hand;
    GameObject* outside;
    FastMover* mover;
};

Rig MakeRig() {
    Rig r;
    r.outside = GameObject::Create("Outside");
    r.root = GameObject::Create("Root");
    r.arm = GameObject::Create("Arm");
    r.arm->transform()->SetParent(r.root->transform(), false);
    r.hand = GameObject::Create("Hand", GameObject::TransformKind::Rect);
    r.hand->transform()->SetParent(r.arm->transform(), false);
    static_cast<RectTransform*>(r.hand->transform())->setSizeDelta({30, 40});
    r.arm->AddComponent<Collider>()->m_IsTrigger = true;
    r.arm->setLayer(3);
    r.arm->SetActive(false);
    r.mover = r.root->AddComponent<FastMover>();
    r.mover->m_Speed = 7;
    r.mover->m_Boost = 5;
    r.mover->m_Label = "rig";
    r.mover->m_Target = r.hand->transform();
    r.mover->m_Other = r.outside;
    r.mover->m_Collider = r.arm->GetComponent<Collider>();
    r.mover->m_Points = {r.root->transform(), r.outside->transform(), Handle<Transform>()};
    r.mover->m_NotCloned = 3;
    r.mover->m_Hidden = 11;
    r.root->transform()->setLocalPosition({1, 2, 3});
    return r;
}

TEST_F(TemplateTest, CloneHasFreshIdsRemapsInsideReferencesAndKeepsOutsideOnes) {
    Rig r = MakeRig();
    GameObject* copy = Instantiate(*r.root);
    EXPECT_EQ(copy->name(), "Root(Clone)");
    EXPECT_NE(copy->GetInstanceID(), r.root->GetInstanceID());
    GameObject* arm = copy->transform()->Find("Arm")->gameObject();
    Transform* hand = copy->transform()->Find("Arm/Hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_NE(hand, r.hand->transform());
    EXPECT_EQ(hand->name(), "Hand");
    EXPECT_FALSE(arm->activeSelf());
    EXPECT_EQ(arm->layer(), 3);
    EXPECT_EQ(static_cast<RectTransform*>(hand)->sizeDelta(), (Vec2{30, 40}));

    auto* m = copy->GetComponent<FastMover>();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m, r.mover);
    EXPECT_FLOAT_EQ(m->m_Speed, 7);
    EXPECT_FLOAT_EQ(m->m_Boost, 5);  // own field of the derived type
    EXPECT_EQ(m->m_Label, "rig");
    EXPECT_EQ(m->m_Target.Get(), hand);
    EXPECT_EQ(m->m_Other.Get(), r.outside);
    EXPECT_EQ(m->m_Collider.Get(), arm->GetComponent<Collider>());
    EXPECT_TRUE(m->m_Collider->m_IsTrigger);
    EXPECT_EQ(m->m_Points.size(), 3u);
    EXPECT_EQ(m->m_Points[0].Get(), copy->transform());
    EXPECT_EQ(m->m_Points[1].Get(), r.outside->transform());
    EXPECT_FALSE(m->m_Points[2]);
    EXPECT_FLOAT_EQ(m->m_NotCloned, 0);  // not flagged Clone
    EXPECT_EQ(m->m_Hidden, 11);
    EXPECT_FLOAT_EQ(m->awakeSpeed, 7);  // woke with its fields set
    EXPECT_TRUE(m->awakeHadTarget);

    // The original is untouched.
    EXPECT_EQ(r.mover->m_Target.Get(), r.hand->transform());
    EXPECT_EQ(r.root->transform()->childCount(), 1);
}

TEST_F(TemplateTest, ClonePlacementFollowsParentAndWorldPositionStays) {
    Rig r = MakeRig();
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->setLocalPosition({100, 0, 0});
    GameObject* world = Instantiate(*r.root, parent->transform(), true);
    GameObject* local = Instantiate(*r.root, parent->transform(), false);
    EXPECT_EQ(world->transform()->position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(local->transform()->localPosition(), (Vec3{1, 2, 3}));
    EXPECT_EQ(local->transform()->position(), (Vec3{101, 2, 3}));
    // Without a parent a copy of a nested object keeps its world pose.
    GameObject* nested = Instantiate(*r.arm);
    EXPECT_EQ(nested->transform()->parent(), nullptr);
    EXPECT_EQ(nested->transform()->position(), r.arm->transform()->position());
}

TEST_F(TemplateTest, UnregisteredComponentsAreNotCopiedAndNamed) {
    GameObject* go = GameObject::Create("Odd");
    go->AddComponent<keel::testing::Stranger>();
    GameObject* copy = Instantiate(*go);
    EXPECT_EQ(copy->GetComponent<keel::testing::Stranger>(), nullptr);
    EXPECT_TRUE(
        Logged("Instantiate: the component keel::testing::Stranger of 'Odd' is not registered and "
               "is not copied"));
}

TEST_F(TemplateTest, DumpWritesTheHierarchyAndReferencesAsJson) {
    Rig r = MakeRig();
    nlohmann::json j = DumpHierarchy(*r.root);
    EXPECT_EQ(j["name"], "Root");
    EXPECT_EQ(j["transform"]["position"], nlohmann::json::parse("[1, 2, 3]"));
    ASSERT_EQ(j["components"].size(), 1u);
    const nlohmann::json& mover = j["components"][0];
    EXPECT_EQ(mover["type"], "FastMover");
    EXPECT_EQ(mover["enabled"], true);
    const nlohmann::json& f = mover["fields"];
    EXPECT_EQ(f["speed"], 7.0);
    EXPECT_EQ(f["boost"], 5.0);
    EXPECT_FALSE(f.contains("hidden"));  // not flagged Dump
    EXPECT_EQ(f["target"], nlohmann::json::parse(R"({"node": 2, "component": "RectTransform"})"));
    EXPECT_EQ(f["collider"], nlohmann::json::parse(R"({"node": 1, "component": "Collider"})"));
    EXPECT_EQ(f["other"]["external"], "Outside");
    EXPECT_EQ(f["other"]["instanceID"], r.outside->GetInstanceID());
    EXPECT_EQ(f["points"][2], nullptr);
    const nlohmann::json& arm = j["children"][0];
    EXPECT_EQ(arm["active"], false);
    EXPECT_EQ(arm["layer"], 3);
    EXPECT_EQ(arm["components"][0]["fields"]["isTrigger"], true);
    EXPECT_EQ(arm["children"][0]["rect"]["sizeDelta"], nlohmann::json::parse("[30, 40]"));

    GameObject* odd = GameObject::Create("Odd");
    odd->AddComponent<keel::testing::Stranger>();
    EXPECT_EQ(DumpHierarchy(*odd)["components"][0]["unregistered"], "keel::testing::Stranger");
    EXPECT_TRUE(DumpScene(SceneManager::GetActiveScene()).is_array());
}

TEST_F(TemplateTest, ASavedDumpBuildsTheSameHierarchyAgain) {
    Rig r = MakeRig();
    r.mover->m_Other = r.arm;  // inside references only: a saved layout can't name others
    r.mover->m_Points = {r.hand->transform()};
    r.mover->m_Q = Quat::Euler(10, 20, 30);
    r.mover->m_Tint = {0.1f, 0.2f, 0.3f, 0.4f};
    r.mover->m_V2 = {0.1f, -2.5f};
    r.mover->m_Ints = {-1, 0, 1};
    r.root->transform()->setLocalEulerAngles({0, 45, 0});
    nlohmann::json saved = DumpHierarchy(*r.root, Save);
    std::string error;
    auto layout = SceneLayout::FromJson(saved, &error);
    ASSERT_NE(layout, nullptr) << error << "\n" << saved.dump(2);
    GameObject* rebuilt = layout->Build();
    EXPECT_EQ(DumpHierarchy(*rebuilt, Save), saved);
    EXPECT_EQ(saved["components"][0]["fields"]["tint"],
              nlohmann::json::parse("[0.1, 0.2, 0.3, 0.4]"));
}

}  // namespace
