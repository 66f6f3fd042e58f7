// Scene-object templates: building hierarchies from layouts, and the errors layouts can have.
#include <gtest/gtest.h>

#include "platform/engine/game_object_template.h"
#include "platform/engine/instantiate.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/scene_layout.h"
#include "tests/platform/engine/bundle_fixture.h"
#include "tests/platform/engine/template_fixture.h"

using namespace keel::engine;
using keel::testing::Mover;
using keel::testing::TemplateTest;

namespace {

const char* PANEL = R"({
  "name": "Panel", "layer": 5,
  "transform": {"position": [1, 2, 3], "euler": [0, 0, 90], "scale": [2, 2, 1]},
  "components": [
    {"type": "Mover", "fields": {
       "flag": true, "count": -7, "speed": 4.5, "label": "hi", "v2": [1, 2], "v3": [1, 2, 3],
       "q": [0, 0, 0, 1], "tint": [1, 0.5, 0, 1], "ints": [3, 1, 2],
       "target": {"node": 2, "component": "RectTransform"},
       "other": {"node": 1},
       "collider": {"node": 1, "component": "Collider", "index": 1},
       "points": [{"node": 0, "component": "Transform"}, null, {"node": 2, "component": "Transform"}]}},
    {"type": "Mover", "enabled": false}
  ],
  "children": [
    {"name": "Body", "active": false,
     "components": [{"type": "Collider"}, {"type": "Collider", "fields": {"isTrigger": true}},
                    {"type": "Mover", "fields": {"speed": 9}}]},
    {"name": "Label",
     "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0, 1], "sizeDelta": [-10, -20],
              "anchoredPosition": [5, 6, 7]}}
  ]})";

std::shared_ptr<const SceneLayout> MustParse(const std::string& text) {
    std::string error;
    auto layout = SceneLayout::Parse(text, &error);
    EXPECT_NE(layout, nullptr) << error;
    return layout;
}

TEST_F(TemplateTest, BuildsTheHierarchyWithEveryValueOfTheLayout) {
    auto layout = MustParse(PANEL);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->nodeCount(), 3u);
    GameObject* panel = layout->Build();
    EXPECT_EQ(panel->name(), "Panel");
    EXPECT_EQ(panel->layer(), 5);
    EXPECT_EQ(panel->transform()->localPosition(), (Vec3{1, 2, 3}));
    EXPECT_NEAR(panel->transform()->localEulerAngles().z, 90, 1e-3);
    EXPECT_EQ(panel->transform()->localScale(), (Vec3{2, 2, 1}));

    GameObject* body = panel->transform()->Find("Body")->gameObject();
    auto* label = dynamic_cast<RectTransform*>(panel->transform()->Find("Label"));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(body->activeSelf());
    EXPECT_TRUE(label->gameObject()->activeInHierarchy());
    EXPECT_EQ(label->anchorMax(), (Vec2{1, 1}));
    EXPECT_EQ(label->pivot(), (Vec2{0, 1}));
    EXPECT_EQ(label->sizeDelta(), (Vec2{-10, -20}));
    EXPECT_EQ(label->anchoredPosition3D(), (Vec3{5, 6, 7}));

    auto movers = panel->GetComponents<Mover>();
    ASSERT_EQ(movers.size(), 2u);
    Mover* m = movers[0];
    EXPECT_TRUE(m->m_Flag);
    EXPECT_EQ(m->m_Count, -7);
    EXPECT_FLOAT_EQ(m->m_Speed, 4.5f);
    EXPECT_EQ(m->m_Label, "hi");
    EXPECT_EQ(m->m_V2, (Vec2{1, 2}));
    EXPECT_EQ(m->m_V3, (Vec3{1, 2, 3}));
    EXPECT_EQ(m->m_Tint, (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(m->m_Ints, (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(m->m_Target.Get(), label);
    EXPECT_EQ(m->m_Other.Get(), body);
    EXPECT_EQ(m->m_Collider.Get(), body->GetComponents<Collider>()[1]);
    EXPECT_TRUE(m->m_Collider->m_IsTrigger);
    ASSERT_EQ(m->m_Points.size(), 3u);
    EXPECT_EQ(m->m_Points[0].Get(), panel->transform());
    EXPECT_FALSE(m->m_Points[1]);
    EXPECT_EQ(m->m_Points[2].Get(), label);
    EXPECT_FALSE(movers[1]->enabled());

    // Awake ran after every field was set; the inactive child's behaviour has not woken.
    EXPECT_FLOAT_EQ(m->awakeSpeed, 4.5f);
    EXPECT_TRUE(m->awakeHadTarget);
    EXPECT_FLOAT_EQ(body->GetComponent<Mover>()->awakeSpeed, -1);
    body->SetActive(true);
    EXPECT_FLOAT_EQ(body->GetComponent<Mover>()->awakeSpeed, 9);
}

TEST_F(TemplateTest, InstantiatePlacesTheCopyLocallyOrInWorldSpace) {
    GameObjectTemplate tpl("panel.prefab",
                           MustParse(R"({"name": "P", "transform": {"position": [1, 0, 0]}})"));
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->setLocalPosition({10, 0, 0});
    GameObject* local = Instantiate(tpl, parent->transform(), false);
    GameObject* world = Instantiate(tpl, parent->transform(), true);
    GameObject* root = Instantiate(&tpl);
    EXPECT_EQ(local->name(), "P(Clone)");
    EXPECT_EQ(local->transform()->parent(), parent->transform());
    EXPECT_EQ(local->transform()->position(), (Vec3{11, 0, 0}));
    EXPECT_EQ(world->transform()->position(), (Vec3{1, 0, 0}));
    EXPECT_EQ(root->transform()->parent(), nullptr);
    EXPECT_NE(local->GetInstanceID(), world->GetInstanceID());
    EXPECT_EQ(Instantiate(static_cast<const Object*>(nullptr)), nullptr);
}

TEST_F(TemplateTest, BadLayoutsFailWithAMessageNamingTheProblem) {
    struct Case {
        const char* layout;
        const char* error;
    };
    const Case cases[] = {
        {R"({"name": "Root", "children": [{"name": "Icon", "components": [{"type": "Spinner"}]}]})",
         "node 'Root/Icon': unknown component type 'Spinner'"},
        {R"({"components": [{"type": "Mover", "fields": {"sped": 1}}]})", "unknown field 'sped'"},
        {R"({"components": [{"type": "Mover", "fields": {"hidden": 1}}]})",
         "unknown field 'hidden'"},
        {R"({"components": [{"type": "Mover", "fields": {"speed": "fast"}}]})",
         "field 'speed': expected a number, got string"},
        {R"({"components": [{"type": "Mover", "fields": {"count": 1.5}}]})",
         "expected a 32-bit integer"},
        {R"({"components": [{"type": "Mover", "fields": {"count": 3000000000}}]})",
         "expected a 32-bit integer"},
        {R"({"components": [{"type": "Mover", "fields": {"v3": [1, 2]}}]})",
         "expected an array of 3 numbers"},
        {R"({"components": [{"type": "Mover", "fields": {"ints": [1, "x"]}}]})",
         "item 1: expected a 32-bit"},
        {R"({"components": [{"type": "Mover", "fields": {"target": {"node": 1}}}]})",
         "'node' must be a node number below 1"},
        {R"({"components": [{"type": "Mover", "fields": {"target": {"node": 0}}}]})",
         "expects a Transform, got a scene object"},
        {R"({"components": [{"type": "Mover", "fields": {"collider": {"node": 0, "component": "Mover"}}}]})",
         "expects a Collider, got a Mover"},
        {R"({"components": [{"type": "Mover", "fields": {"collider": {"node": 0, "component": "Collider"}}}]})",
         "has no component Collider #0"},
        {R"({"components": [{"type": "Mover", "fields": {"target": {"node": 0, "component": "RectTransform"}}}]})",
         "has no RectTransform"},
        {R"({"components": [{"type": "Mover", "fields": {"other": {"external": "x", "instanceID": 4}}}]})",
         "outside the hierarchy"},
        {R"({"components": [{"type": "Transform"}]})", "not as a component"},
        {R"({"components": [{"fields": {}}]})", "a component without a 'type' name"},
        {R"({"name": "X", "activ": false})", "node 0: unknown key 'activ'"},
        {R"({"transform": {"rotation": [0, 0, 0, 1], "euler": [0, 0, 0]}})", "not both"},
        {R"([1, 2])", "expected an object"},
        {R"({"name": )", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        std::string error;
        EXPECT_EQ(SceneLayout::Parse(c.layout, &error), nullptr);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(TemplateTest, ABundledTemplateWithAnUnknownComponentFailsToLoadNamingTheType) {
    char dir[] = "/tmp/keel_tpl_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/ui";
    AssetBundleWriter w;
    w.Add("bad.prefab", AssetKind::Template,
          R"({"name": "W", "components": [{"type": "LuaBehaviourX"}]})");
    std::string error;
    ASSERT_TRUE(w.Write(path, &error)) << error;
    AssetBundle* b = AssetBundle::LoadFromFile(path);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->LoadAsset<GameObjectTemplate>("bad.prefab"), nullptr);
    EXPECT_TRUE(Logged("The asset 'bad.prefab' (template) of the AssetBundle '" + path +
                       "' can't be loaded: node 'W': unknown component type 'LuaBehaviourX'"));
    std::filesystem::remove_all(dir);
}

}  // namespace
