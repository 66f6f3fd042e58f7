// AssetManager: paths, the bundle manifest's dependency lists and the asset loads scripts call.
#include "shell/assets/asset_manager.h"

#include <gtest/gtest.h>

#include "platform/engine/game_object_template.h"
#include "tests/shell/resource/resource_fixture.h"

using namespace keel;
using engine::AssetKind;
using shell::AssetManager;

namespace {

constexpr const char* PREFAB = "Assets/Res/prefabs/ui/Hello.prefab";
constexpr const char* ATLAS = "Assets/Res/atlas/icons.spriteatlas";

class AssetManagerTest : public keel::testing::ResourceTest {
protected:
    AssetManagerTest() {
        engine::AssetBundleWriter ui;
        ui.Add(PREFAB, AssetKind::Template, R"({"name": "Hello", "children": []})");
        WriteDataBundle("ui", ui);
        engine::AssetBundleWriter icons;
        icons.Add("Assets/Res/atlas/icons.png", AssetKind::Texture2D, keel::testing::MakePng(8, 4));
        icons.Add(ATLAS, AssetKind::SpriteAtlas,
                  R"({"sprites": [{"name": "star", "texture": "Assets/Res/atlas/icons.png", "rect": [0, 0, 4, 4]}]})");
        WriteDataBundle("icons", icons);
        Configure({{PREFAB, "ui"}, {ATLAS, "icons"}});
    }

    void WriteManifest(const std::string& json) {
        engine::AssetBundleWriter w;
        w.Add("AssetBundleManifest", AssetKind::Manifest, json);
        WriteDataBundle("data", w);
    }

    // Runs the start-up routine of the asset manager to its end.
    void LoadAssetBundles() {
        StartFramework();
        AssetManager::instance()->StartCoroutine(AssetManager::instance()->loadAssetBundles());
        eng().RunFrames(2);
    }
};

}  // namespace

TEST_F(AssetManagerTest, PathsAreCachedAndFormed) {
    AssetManager* am = AssetManager::instance();
    EXPECT_EQ(&am->streamingAssetsPath(), &am->streamingAssetsPath());
    EXPECT_EQ(am->streamingAssetsPath(), engine::Application::StreamingAssetsFolder() + "/");
    EXPECT_TRUE(am->localPath().starts_with("file://"));
    EXPECT_TRUE(am->localPath().ends_with("/"));
    EXPECT_EQ(AssetManager::instance(), am);
    EXPECT_EQ(am->gameObject()->name(), "AssetManager");
    EXPECT_EQ(am->gameObject()->scene(), &eng().persistentScene());

    keel::testing::WriteFile(engine::Application::WritableFolder() + "/files.txt", "x");
    EXPECT_TRUE(am->LocalFileExistEx("files.txt"));
    EXPECT_FALSE(am->LocalFileExistEx("version.txt"));
    EXPECT_FALSE(am->LocalFileExistEx("data")) << "a folder is not a file";
}

TEST_F(AssetManagerTest, DependenciesComeFromTheManifestInOrder) {
    WriteManifest(R"({"bundles": [{"name": "a", "dependencies": ["b", "c"]},
                                  {"name": "b", "dependencies": []}, {"name": "c", "dependencies": []}]})");
    LoadAssetBundles();
    AssetManager* am = AssetManager::instance();
    EXPECT_EQ(am->GetAllDependencies("a"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(am->GetAllDependencies("b"), (std::vector<std::string>{"b"}));
}

TEST_F(AssetManagerTest, DependenciesWithoutAManifestFail) {
    LoadAssetBundles();
    EXPECT_THROW(AssetManager::instance()->GetAllDependencies("a"), std::runtime_error);
}

TEST_F(AssetManagerTest, LoadGameObjectAssetByExactKind) {
    LoadAssetBundles();
    AssetManager* am = AssetManager::instance();
    struct Case {
        const char* kind;
        bool loads;
    };
    for (Case c : {Case{"prefab", true}, Case{"Prefab", false}, Case{"material", false}, Case{"x", false}}) {
        SCOPED_TRACE(c.kind);
        logs.clear();
        int calls = 0;
        engine::Asset* got = nullptr;
        am->LoadGameObjectAsset(PREFAB, c.kind, [&](engine::Asset* a) {
            ++calls;
            got = a;
        });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(got != nullptr, c.loads);
        if (c.loads) {
            EXPECT_NE(dynamic_cast<engine::GameObjectTemplate*>(got), nullptr);  // the template, not a copy
        }
        EXPECT_TRUE(Logged(std::string("===========================path=======") + PREFAB));
        EXPECT_TRUE(Logged(c.loads ? std::string("===========================obj=======") + PREFAB + " (template)"
                                   : std::string("===========================obj=======")));
    }
    am->LoadGameObjectAsset(PREFAB, "prefab", nullptr);  // no callback: loads all the same
    // Holds: "prefab" twice, and "material", which found the cached template of another kind.
    EXPECT_EQ(Refs(PREFAB), 3);
}

TEST_F(AssetManagerTest, SpriteAtlasAndItsSprites) {
    LoadAssetBundles();
    AssetManager* am = AssetManager::instance();
    engine::SpriteAtlas* atlas = nullptr;
    am->LoadAssetSpriteAsset(ATLAS, [&](engine::SpriteAtlas* a) { atlas = a; });
    ASSERT_NE(atlas, nullptr);
    engine::Sprite* star = nullptr;
    bool called = false;
    am->LoadAssetSpriteChildAsset(ATLAS, "star", [&](engine::Sprite* s) { star = s; });
    am->LoadAssetSpriteChildAsset(ATLAS, "moon", [&](engine::Sprite* s) {
        called = true;
        EXPECT_EQ(s, nullptr);
    });
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->name(), "star");
    EXPECT_TRUE(called);
}

TEST_F(AssetManagerTest, SkeletalMaterialFromTheBuiltInResource) {
    std::filesystem::create_directories(PathOf("package/resources"));
    keel::testing::WriteFile(PathOf("package/resources/SkeletonGraphicDefault.json"),
                             R"({"shader": "Spine/SkeletonGraphic", "properties": {"_Cutoff": 0.1}})");
    engine::Application::SetPackageFolder(PathOf("package"));
    AssetManager* am = AssetManager::instance();
    ASSERT_NE(am->spineMaterial(), nullptr);
    EXPECT_EQ(am->spineMaterial()->shaderName(), "Spine/SkeletonGraphic");
    std::filesystem::remove(PathOf("package/resources/SkeletonGraphicDefault.json"));
    am->Init();
    EXPECT_EQ(am->spineMaterial(), nullptr);
}
