// Templates and copies: what components see when they wake, deep hierarchies, and dump round trips.
#include <gtest/gtest.h>

#include "platform/engine/game_object_template.h"
#include "platform/engine/instantiate.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/scene_layout.h"
#include "tests/platform/engine/template_fixture.h"

using namespace keel::engine;
using keel::testing::Mover;
using keel::testing::TemplateTest;

namespace {

struct NameAtAwake : ScriptComponent {
    std::string seen;
    void Awake() override { seen = gameObject()->name(); }
};

TEST_F(TemplateTest, ACopyIsNamedBeforeItWakes) {
    ComponentRegistry::Instance().Register<NameAtAwake>("NameAtAwake");
    std::string error;
    auto layout =
        SceneLayout::Parse(R"({"name": "Win", "components": [{"type": "NameAtAwake"}]})", &error);
    ASSERT_NE(layout, nullptr) << error;
    GameObjectTemplate tpl("win.prefab", layout);
    GameObject* fromTemplate = Instantiate(tpl);
    EXPECT_EQ(fromTemplate->GetComponent<NameAtAwake>()->seen, "Win(Clone)");
    GameObject* fromObject = Instantiate(*fromTemplate);
    EXPECT_EQ(fromObject->GetComponent<NameAtAwake>()->seen, "Win(Clone)(Clone)");
}

// {"name": "n0", "children": [{"name": "n1", ...}]} nested depth levels below the root.
std::string Chain(int depth) {
    std::string s;
    for (int i = 0; i <= depth; ++i)
        s += R"({"name": "n)" + std::to_string(i) + R"(", "children": [)";
    for (int i = 0; i <= depth; ++i) s += "]}";
    return s;
}

TEST_F(TemplateTest, DeepHierarchiesCopyDumpAndRebuild) {
    std::string error;
    EXPECT_EQ(SceneLayout::Parse(Chain(5000), &error), nullptr);
    EXPECT_NE(error.find("deeper than"), std::string::npos) << error;

    auto layout = SceneLayout::Parse(Chain(150), &error);
    ASSERT_NE(layout, nullptr) << error;
    GameObject* root = layout->Build();
    GameObject* copy = Instantiate(*root);
    nlohmann::json dumped = DumpHierarchy(*copy, Save);
    auto again = SceneLayout::FromJson(dumped, &error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(again->nodeCount(), 151u);
    GameObject* rebuilt = again->Build();
    EXPECT_EQ(DumpHierarchy(*rebuilt, Save), dumped);
}

TEST_F(TemplateTest, ReferencesToRectTransformsAndLaterComponentsSurviveDumpAndBuild) {
    GameObject* root = GameObject::Create("Root", GameObject::TransformKind::Rect);
    GameObject* child = GameObject::Create("Child", GameObject::TransformKind::Rect);
    child->transform()->SetParent(root->transform(), false);
    auto* first = child->AddComponent<Mover>();
    auto* second = child->AddComponent<Mover>();
    auto* c1 = child->AddComponent<Collider>();
    auto* c2 = child->AddComponent<Collider>();
    first->m_Target = root->transform();
    first->m_Collider = c2;
    second->m_Points = {child->transform(), root->transform()};
    second->m_Collider = c1;
    second->m_Other = child;
    nlohmann::json dumped = DumpHierarchy(*root, Save);
    std::string error;
    auto layout = SceneLayout::FromJson(dumped, &error);
    ASSERT_NE(layout, nullptr) << error;
    GameObject* built = layout->Build();
    GameObject* bc = built->transform()->Find("Child")->gameObject();
    std::vector<Mover*> movers;
    for (const auto& c : bc->components())
        if (auto* m = dynamic_cast<Mover*>(c.get())) movers.push_back(m);
    std::vector<Collider*> colliders;
    for (const auto& c : bc->components())
        if (auto* k = dynamic_cast<Collider*>(c.get())) colliders.push_back(k);
    ASSERT_EQ(movers.size(), 2u);
    ASSERT_EQ(colliders.size(), 2u);
    EXPECT_EQ(movers[0]->m_Target.Get(), built->transform());
    EXPECT_EQ(movers[0]->m_Collider.Get(), colliders[1]);
    EXPECT_EQ(movers[1]->m_Collider.Get(), colliders[0]);
    EXPECT_EQ(movers[1]->m_Other.Get(), bc);
    ASSERT_EQ(movers[1]->m_Points.size(), 2u);
    EXPECT_EQ(movers[1]->m_Points[0].Get(), bc->transform());
    EXPECT_EQ(movers[1]->m_Points[1].Get(), built->transform());
    EXPECT_EQ(DumpHierarchy(*built, Save), dumped);
}

}  // namespace
