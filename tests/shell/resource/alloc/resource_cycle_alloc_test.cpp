// Once warmed up, taking a cached asset and giving it back, and taking a pooled copy and parking
// it again, run without heap allocations.
#include <gtest/gtest.h>

#include "platform/engine/scene_layout.h"
#include "shell/resource/offline_data.h"
#include "tests/shell/resource/resource_fixture.h"
#include "tests/support/counting_new.h"

namespace {

using keel::testsupport::AllocationCount;

const std::string TEXT = "Assets/Res/data/notes.txt";
const std::string HERO = "Assets/Res/prefabs/hero.prefab";

class ResourceCycleAllocations : public keel::testing::ResourceTest {
protected:
    ResourceCycleAllocations() {
        keel::shell::ObjectManager::Instance();
        keel::engine::GameObject* hero = keel::engine::GameObject::Create("Hero");
        keel::engine::GameObject::Create("Arm")->transform()->SetParent(hero->transform(), false);
        hero->AddComponent<keel::shell::OfflineData>()->BindData();
        keel::engine::AssetBundleWriter w;
        w.Add(HERO, keel::engine::AssetKind::Template, keel::engine::DumpHierarchy(*hero, keel::engine::Save).dump());
        keel::engine::Engine::DestroyImmediate(hero);
        w.Add(TEXT, keel::engine::AssetKind::Text, "notes");
        WriteDataBundle("content", w);
        WriteConfig({{TEXT, "content"}, {HERO, "content"}});
        StartFramework();
    }

    template <class Cycle>
    long AllocationsOver(int rounds, Cycle cycle) {
        for (int i = 0; i < 100; ++i) cycle();
        const long before = AllocationCount();
        for (int i = 0; i < rounds; ++i) cycle();
        return AllocationCount() - before;
    }
};

TEST_F(ResourceCycleAllocations, LoadAndReleaseOfACachedAsset) {
    keel::shell::ResourceManager& rm = keel::shell::ResourceManager::Instance();
    EXPECT_EQ(AllocationsOver(10000, [&] { rm.ReleaseResouce(rm.LoadResource<keel::engine::TextAsset>(TEXT)); }), 0);
    EXPECT_EQ(Refs(TEXT), 0);
    EXPECT_TRUE(Unreferenced(TEXT));
}

TEST_F(ResourceCycleAllocations, InstantiateAndReleaseOfAPooledCopy) {
    keel::shell::ObjectManager& om = keel::shell::ObjectManager::Instance();
    om.PreloadGameObject(HERO, 1);
    EXPECT_EQ(AllocationsOver(10000, [&] { om.ReleaseObject(om.InstantiateObject(HERO)); }), 0);
    EXPECT_EQ(om.PoolCount(keel::shell::Crc32::GetCrc32(HERO)), 1);
}

}  // namespace
