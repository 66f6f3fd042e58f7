// Reflection beyond data members: getter/setter properties, enums by name, asset references
// resolved from the open bundles, script access to fields, and the transforms' own tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/assets.h"
#include "platform/engine/instantiate.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/scene_layout.h"
#include "tests/platform/engine/bundle_fixture.h"

namespace keel::testing {
namespace {

using namespace keel::engine;
using nlohmann::json;

enum class Glow { Off = 0, Soft = 1, Bright = 2 };

struct Lamp : Component {
    Glow m_Glow = Glow::Off;
    AssetPath<Material> m_Material;
    float m_Power = 1;
    int setCalls = 0;

    float power() const { return m_Power; }
    void setPower(float p) {  // the setter, not the member, must be used: it clamps
        m_Power = std::clamp(p, 0.0f, 10.0f);
        ++setCalls;
    }

    static void Reflect(FieldTable<Lamp>& t) {
        t.Enum("glow", &Lamp::m_Glow, {{"Off", 0}, {"Soft", 1}, {"Bright", 2}},
               Save | Clone | Dump | Script);
        t.Property("power", &Lamp::power, &Lamp::setPower, Save | Clone | Dump | Script);
        t.Field("material", &Lamp::m_Material, Save | Clone | Dump | Script);
    }
};

struct ScriptArray : Component {
    std::vector<int32_t> m_Values;
    static void Reflect(FieldTable<ScriptArray>& t) {
        t.Field("values", &ScriptArray::m_Values, Save | Script);
    }
};

class ReflectionTest : public BundleTest {
protected:
    ReflectionTest() { ComponentRegistry::Instance().Register<Lamp>("Lamp"); }

    AssetBundle* OpenBundleWithMaterial() {
        AssetBundleWriter w;
        w.Add("Assets/mat/glow.mat", AssetKind::Material, R"({"shader": "Glow"})");
        w.Add("Assets/notes.txt", AssetKind::Text, "notes");
        AssetBundle* b = AssetBundle::LoadFromFile(WriteBundle("lamps", w));
        EXPECT_NE(b, nullptr);
        return b;
    }

    static Lamp* BuildLamp(const std::string& fields) {
        std::string error;
        auto layout = SceneLayout::Parse(
            R"({"name": "L", "components": [{"type": "Lamp", "fields": )" + fields + "}]}", &error);
        EXPECT_NE(layout, nullptr) << error;
        return layout ? layout->Build()->GetComponent<Lamp>() : nullptr;
    }
};

TEST_F(ReflectionTest, PropertiesEnumsAndAssetReferencesLoadCloneAndDump) {
    AssetBundle* bundle = OpenBundleWithMaterial();
    auto* material = bundle->LoadAsset<Material>("Assets/mat/glow.mat");
    Lamp* lamp = BuildLamp(R"({"glow": "Bright", "power": 42, "material": "Assets/mat/glow.mat"})");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->m_Glow, Glow::Bright);
    EXPECT_EQ(lamp->m_Power, 10.0f);
    EXPECT_EQ(lamp->m_Material.Get(), material);

    json saved = DumpHierarchy(*lamp->gameObject(), Save)["components"][0]["fields"];
    EXPECT_EQ(saved,
              json::parse(R"({"glow": "Bright", "power": 10, "material": "Assets/mat/glow.mat"})"));

    Lamp* copy = Instantiate(*lamp->gameObject())->GetComponent<Lamp>();
    EXPECT_EQ(copy->m_Glow, Glow::Bright);
    EXPECT_EQ(copy->m_Power, 10.0f);
    EXPECT_EQ(copy->setCalls, 1);
    EXPECT_EQ(copy->m_Material.Get(), material);
}

TEST_F(ReflectionTest, AnAssetMissingFromTheOpenBundlesKeepsItsPathAndWarns) {
    OpenBundleWithMaterial();
    for (const char* path : {"Assets/mat/none.mat", "Assets/notes.txt"}) {  // absent; other kind
        SCOPED_TRACE(path);
        Lamp* lamp = BuildLamp(std::string(R"({"material": ")") + path + "\"}");
        ASSERT_NE(lamp, nullptr);
        EXPECT_EQ(lamp->m_Material.Get(), nullptr);
        EXPECT_EQ(lamp->m_Material.path, path);
        EXPECT_TRUE(LoggedContaining(std::string("The asset '") + path));
    }
    EXPECT_EQ(BuildLamp(R"({"material": null})")->m_Material.path, "");
}

TEST_F(ReflectionTest, BadEnumAndAssetValuesFailTheLayout) {
    struct Case {
        const char* fields;
        const char* error;
    };
    const Case cases[] = {
        {R"({"glow": "Dim"})", "unknown name 'Dim', expected one of 'Off' 'Soft' 'Bright'"},
        {R"({"glow": 1})", "field 'glow': expected a name, got number"},
        {R"({"material": 5})", "field 'material': expected null or an asset path"},
        {R"({"power": true})", "field 'power': expected a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        std::string error;
        EXPECT_EQ(SceneLayout::Parse(std::string(R"({"components": [{"type": "Lamp", "fields": )") +
                                         c.fields + "}]}",
                                     &error),
                  nullptr);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(ReflectionTest, ScriptAccessChecksKindsAndObjectTypes) {
    AssetBundle* bundle = OpenBundleWithMaterial();
    auto* material = bundle->LoadAsset<Material>("Assets/mat/glow.mat");
    auto* notes = bundle->LoadAsset<TextAsset>("Assets/notes.txt");
    Lamp* lamp = GameObject::Create("L")->AddComponent<Lamp>();
    const ComponentType& type = *ComponentRegistry::Instance().TypeOf(*lamp);
    const FieldInfo& glow = *type.FindField("glow");
    const FieldInfo& power = *type.FindField("power");
    const FieldInfo& mat = *type.FindField("material");

    EXPECT_EQ(glow.Set(*lamp, int32_t{1}), "");
    EXPECT_EQ(lamp->m_Glow, Glow::Soft);
    EXPECT_EQ(std::get<int32_t>(glow.Get(*lamp)), 1);
    EXPECT_EQ(glow.Set(*lamp, int32_t{7}), "no value 7");
    EXPECT_EQ(power.Set(*lamp, std::string("x")), "expected a number, got a string");
    EXPECT_EQ(power.Set(*lamp, 20.0f), "");
    EXPECT_EQ(std::get<float>(power.Get(*lamp)), 10.0f);
    EXPECT_EQ(mat.Set(*lamp, static_cast<Object*>(notes)), "expects a Material");
    EXPECT_EQ(mat.Set(*lamp, static_cast<Object*>(material)), "");
    EXPECT_EQ(lamp->m_Material.path, "Assets/mat/glow.mat");
    EXPECT_EQ(std::get<Object*>(mat.Get(*lamp)), material);
    EXPECT_EQ(glow.Get(*lamp).index(), FieldValue(int32_t{0}).index());  // unchanged by errors

    EXPECT_THROW(ComponentRegistry::Instance().Register<ScriptArray>("ScriptArray"),
                 std::logic_error);
    EXPECT_EQ(ComponentRegistry::Instance().Find("ScriptArray"), nullptr);
}

TEST_F(ReflectionTest, TransformsAreRegisteredWithTheirLayoutGroups) {
    auto& reg = ComponentRegistry::Instance();
    const ComponentType* plain = reg.Find("Transform");
    const ComponentType* rect = reg.Find("RectTransform");
    ASSERT_TRUE(plain && rect);
    EXPECT_TRUE(plain->isTransform() && rect->isTransform());
    EXPECT_TRUE(rect->IsA(typeid(Transform)));
    EXPECT_FALSE(plain->IsA(typeid(RectTransform)));
    EXPECT_EQ(rect->FindField("anchoredPosition")->group(), "rect");
    EXPECT_EQ(rect->FindField("scale")->group(), "transform");
    EXPECT_EQ(reg.TypeOf(*GameObject::Create("R", GameObject::TransformKind::Rect)->transform()),
              rect);
}

// Fields a layout may give but never writes ("euler", a rect's "position") stay out of a saved
// dump, so the dump parses back to the same pose.
TEST_F(ReflectionTest, ASavedDumpOfTransformsParsesBackToTheSamePose) {
    GameObject* root = GameObject::Create("Root", GameObject::TransformKind::Rect);
    auto* rt = static_cast<RectTransform*>(root->transform());
    rt->setAnchorMin({0, 0.5f});
    rt->setSizeDelta({30, 40});
    rt->setAnchoredPosition3D({1, 2, 3});
    rt->setLocalRotation(Quat::Euler({0, 0, 90}));
    GameObject* child = GameObject::Create("Child");
    child->transform()->SetParent(rt, false);
    child->transform()->setLocalPosition({4, 5, 6});
    child->transform()->setLocalScale({2, 2, 2});

    json saved = DumpHierarchy(*root, Save);
    EXPECT_FALSE(saved["transform"].contains("euler"));
    EXPECT_FALSE(saved["transform"].contains("position"));
    std::string error;
    auto layout = SceneLayout::FromJson(saved, &error);
    ASSERT_NE(layout, nullptr) << error;
    GameObject* copy = layout->Build();
    EXPECT_EQ(DumpHierarchy(*copy, Dump), DumpHierarchy(*root, Dump));
}

// A rect's "position" is placed among its anchors; "anchoredPosition" wins when both are given.
TEST_F(ReflectionTest, ARectTakesItsPositionAfterItsAnchors) {
    struct Case {
        const char* child;
        Vec3 anchored;
    };
    const Case cases[] = {
        {R"({"transform": {"position": [10, 0, 1]}, "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0]}})",
         {60, 50, 1}},
        {R"({"transform": {"position": [10, 0, 1]}, "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [1, 2, 3]}})",
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.child);
        std::string error;
        auto layout = SceneLayout::Parse(
            std::string(R"({"rect": {"sizeDelta": [100, 100]}, "children": [)") + c.child + "]}",
            &error);
        ASSERT_NE(layout, nullptr) << error;
        auto* child = static_cast<RectTransform*>(layout->Build()->transform()->GetChild(0));
        EXPECT_EQ(child->anchoredPosition3D(), c.anchored);
    }
}

}  // namespace
}  // namespace keel::testing
