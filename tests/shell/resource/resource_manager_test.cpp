// ResourceManager: synchronous loads, the counted cache, release by path and by object, the
// unreferenced list and its wash-out, preloading and clearing, over real bundle files.
#include "shell/resource/resource_manager.h"

#include <gtest/gtest.h>

#include "platform/engine/assets.h"
#include "tests/shell/resource/resource_fixture.h"

namespace {

using keel::engine::AssetBundleWriter;
using keel::engine::AssetKind;
using keel::engine::Handle;
using keel::engine::TextAsset;
using keel::shell::ResourceManager;

std::string TextPath(int i) { return "Assets/Res/t" + std::to_string(i) + ".txt"; }

class ResourceManagerTest : public keel::testing::ResourceTest {
protected:
    // `count` text assets t0..t(count-1) in bundle "texts", one atlas and a missing entry in
    // "ui" (which needs "common"), and a path configured in a bundle that does not exist.
    void SetUpContent(int count = 3) {
        AssetBundleWriter texts;
        std::vector<keel::testing::ConfiguredRes> resources;
        for (int i = 0; i < count; ++i) {
            texts.Add(TextPath(i), AssetKind::Text, "text " + std::to_string(i));
            resources.push_back({TextPath(i), "texts"});
        }
        WriteDataBundle("texts", texts);
        AssetBundleWriter ui;
        ui.Add("Assets/Res/ui/bg.png", AssetKind::Texture2D, keel::testing::MakePng(8, 8));
        ui.Add("Assets/Res/atlas/common.spriteatlas", AssetKind::SpriteAtlas,
               R"({"sprites": [{"name": "gold", "texture": "Assets/Res/ui/bg.png", "rect": [0, 0, 4, 4]}]})");
        WriteDataBundle("ui", ui);
        AssetBundleWriter common;
        common.Add("common.txt", AssetKind::Text, "c");
        WriteDataBundle("common", common);
        resources.push_back({"Assets/Res/atlas/common.spriteatlas", "ui", {"common"}});
        resources.push_back({"Assets/Res/ui/missing.png", "ui", {"common"}});
        resources.push_back({"Assets/Res/nowhere.txt", "nowhere", {"common"}});
        // Two keys naming one asset: they share the asset object.
        resources.push_back({"Assets/Res/alias.txt", "texts", {}, TextPath(0)});
        Configure(resources);
    }
    ResourceManager& rm() { return ResourceManager::Instance(); }
};

TEST_F(ResourceManagerTest, LoadTwiceReleaseTwiceThenHitTheCache) {
    SetUpContent();
    TextAsset* a = rm().LoadResource<TextAsset>(TextPath(0));
    TextAsset* b = rm().LoadResource<TextAsset>(TextPath(0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->text(), "text 0");
    EXPECT_EQ(Refs(TextPath(0)), 2);
    EXPECT_EQ(BundleRefs("texts"), 1) << "one bundle open per cache entry";

    EXPECT_TRUE(rm().ReleaseResouce(TextPath(0)));
    EXPECT_TRUE(rm().ReleaseResouce(a));  // by object: the same entry
    EXPECT_EQ(Refs(TextPath(0)), 0);
    EXPECT_TRUE(Cached(TextPath(0)));
    EXPECT_EQ(rm().noRefrenceAssetMapList().Back(), Item(TextPath(0)));

    EXPECT_EQ(rm().LoadResource<TextAsset>(TextPath(0)), a);
    EXPECT_EQ(Refs(TextPath(0)), 1);
    EXPECT_EQ(BundleRefs("texts"), 1);
}

TEST_F(ResourceManagerTest, DestroyingReleaseGivesBackTheBundleWithTheLastHolder) {
    SetUpContent();
    Handle<keel::engine::SpriteAtlas> atlas = rm().LoadResource<keel::engine::SpriteAtlas>("Assets/Res/atlas/common.spriteatlas");
    rm().LoadResource<keel::engine::SpriteAtlas>("Assets/Res/atlas/common.spriteatlas");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(BundleRefs("ui"), 1);
    EXPECT_EQ(BundleRefs("common"), 1);

    EXPECT_TRUE(rm().ReleaseResouce("Assets/Res/atlas/common.spriteatlas", true));
    EXPECT_TRUE(Cached("Assets/Res/atlas/common.spriteatlas")) << "another holder remains";
    EXPECT_TRUE(rm().ReleaseResouce(atlas.Get(), true));
    EXPECT_FALSE(Cached("Assets/Res/atlas/common.spriteatlas"));
    EXPECT_FALSE(Unreferenced("Assets/Res/atlas/common.spriteatlas"));
    EXPECT_FALSE(BundleOpen("ui"));
    EXPECT_FALSE(BundleOpen("common"));
    EXPECT_FALSE(atlas) << "the asset went with its bundle";
    EXPECT_FALSE(Item("Assets/Res/atlas/common.spriteatlas")->m_Obj);
}

TEST_F(ResourceManagerTest, WashOutDestroysTheFiftyOldestAtAHundred) {
    SetUpContent(101);
    for (int i = 0; i < 100; ++i) rm().LoadResource<TextAsset>(TextPath(i));
    for (int i = 0; i < 99; ++i) rm().ReleaseResouce(TextPath(i));
    EXPECT_EQ(rm().noRefrenceAssetMapList().Size(), 99);
    rm().ReleaseResouce(TextPath(99));  // the hundredth: releasing never washes out
    EXPECT_EQ(rm().noRefrenceAssetMapList().Size(), 100);
    EXPECT_EQ(rm().assetDic().size(), 100u);

    rm().LoadResource<TextAsset>(TextPath(100));  // a store: the wash-out runs first
    EXPECT_EQ(rm().noRefrenceAssetMapList().Size(), 50);
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(Cached(TextPath(i))) << i;
    for (int i = 50; i <= 100; ++i) EXPECT_TRUE(Cached(TextPath(i))) << i;
    EXPECT_EQ(BundleRefs("texts"), 51) << "each destroyed entry gave its reference back";

    rm().LoadResource<TextAsset>(TextPath(0));  // washed-out entries load again
    EXPECT_EQ(Refs(TextPath(0)), 1);
}

TEST_F(ResourceManagerTest, WashOutSkipsHeldEntriesAtTheOldEnd) {
    SetUpContent(101);
    for (int i = 0; i < 100; ++i) rm().LoadResource<TextAsset>(TextPath(i));
    for (int i = 0; i < 100; ++i) rm().ReleaseResouce(TextPath(i));
    // Taken again: held, though still on the unreferenced list, and the oldest there.
    for (int i = 0; i < 3; ++i) rm().LoadResource<TextAsset>(TextPath(i));
    EXPECT_EQ(rm().noRefrenceAssetMapList().Size(), 100);

    rm().LoadResource<TextAsset>(TextPath(100));
    EXPECT_EQ(rm().noRefrenceAssetMapList().Size(), 47);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Cached(TextPath(i))) << i;
        EXPECT_FALSE(Unreferenced(TextPath(i))) << i;
    }
    for (int i = 3; i < 53; ++i) EXPECT_FALSE(Cached(TextPath(i))) << i;
    EXPECT_TRUE(Cached(TextPath(53)));

    rm().ReleaseResouce(TextPath(0));  // released again: listed again, as the newest
    EXPECT_TRUE(Unreferenced(TextPath(0)));
}

TEST_F(ResourceManagerTest, PreloadSurvivesClearingButNotWashOut) {
    SetUpContent(103);
    rm().PreloadRes(TextPath(0));
    EXPECT_TRUE(Cached(TextPath(0)));
    EXPECT_EQ(Refs(TextPath(0)), 0);
    EXPECT_FALSE(Item(TextPath(0))->m_Clear);
    EXPECT_EQ(rm().noRefrenceAssetMapList().Back(), Item(TextPath(0)));
    rm().PreloadRes(TextPath(0));  // cached: nothing more
    EXPECT_EQ(Refs(TextPath(0)), 0);

    rm().LoadResource<TextAsset>(TextPath(1));  // held
    rm().LoadResource<TextAsset>(TextPath(2));
    rm().ReleaseResouce(TextPath(2));  // unheld, clearable
    rm().ClearCache();
    EXPECT_TRUE(Cached(TextPath(0)));
    EXPECT_TRUE(Cached(TextPath(1)));
    EXPECT_EQ(Refs(TextPath(1)), 1);
    EXPECT_FALSE(Cached(TextPath(2)));

    for (int i = 3; i < 103; ++i) {  // the last store meets 100 unreferenced entries
        rm().LoadResource<TextAsset>(TextPath(i));
        rm().ReleaseResouce(TextPath(i));
    }
    EXPECT_FALSE(Cached(TextPath(0))) << "the oldest unreferenced entry is washed out";
    EXPECT_FALSE(Item(TextPath(0))->m_Clear) << "the flag outlives the entry";
}

TEST_F(ResourceManagerTest, FailedLoadsLogStoreNothingAndLeakNoBundle) {
    SetUpContent();
    logs.clear();
    EXPECT_EQ(rm().LoadResource<TextAsset>("Assets/Res/unknown.txt"), nullptr);
    const uint32_t key = keel::shell::Crc32::GetCrc32("Assets/Res/unknown.txt");
    std::vector<std::string> errors;
    for (const auto& l : logs) errors.push_back(l.second);
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "LoadResourceAssetBundle error: can not find crc " + std::to_string(key) + " in AssetBundleConfig",
                          "ResouceItem is null, path: Assets/Res/unknown.txt",
                          "ResouceLoad Fail :  Assets/Res/unknown.txt"}));

    logs.clear();
    EXPECT_EQ(rm().LoadResource<keel::engine::Texture2D>("Assets/Res/ui/missing.png"), nullptr);
    EXPECT_TRUE(Logged("ResouceLoad Fail :  Assets/Res/ui/missing.png"));
    EXPECT_EQ(BundleRefs("ui"), -1) << "the references taken for the load went back";
    EXPECT_EQ(BundleRefs("common"), -1);

    EXPECT_EQ(rm().LoadResource<TextAsset>("Assets/Res/nowhere.txt"), nullptr);
    EXPECT_EQ(BundleRefs("nowhere"), 0) << "the failed open stays registered, its count given back";
    EXPECT_EQ(BundleRefs("common"), -1);
    EXPECT_TRUE(rm().assetDic().empty());
    EXPECT_EQ(rm().LoadResource<TextAsset>(""), nullptr);
}

TEST_F(ResourceManagerTest, ReleasingWhatIsNotCached) {
    SetUpContent();
    EXPECT_FALSE(rm().ReleaseResouce(TextPath(1)));
    EXPECT_TRUE(Logged("AssetDic里不存在改资源：" + TextPath(1) + "  可能释放了多次"));
    EXPECT_FALSE(rm().ReleaseResouce(std::string()));
    EXPECT_FALSE(rm().ReleaseResouce(static_cast<const keel::engine::Object*>(nullptr)));

    TextAsset* t = rm().LoadResource<TextAsset>(TextPath(1));
    EXPECT_TRUE(rm().ReleaseResouce(t, true));
    keel::engine::GameObject* stranger = keel::engine::GameObject::Create("Stranger");
    EXPECT_FALSE(rm().ReleaseResouce(stranger));
    EXPECT_TRUE(Logged("AssetDic里不存在改资源：Stranger  可能释放了多次"));
}

TEST_F(ResourceManagerTest, MoreReleasesThanLoadsGoNegative) {
    SetUpContent();
    rm().LoadResource<TextAsset>(TextPath(0));
    EXPECT_EQ(rm().DecreaseResoucerRef(keel::shell::Crc32::GetCrc32(TextPath(0)), 2), -1);
    EXPECT_TRUE(Logged("refcount < 0-1 ," + TextPath(0)));
    EXPECT_FALSE(Unreferenced(TextPath(0))) << "a count move lists nothing";
    EXPECT_EQ(rm().IncreaseResouceRef(keel::shell::Crc32::GetCrc32(TextPath(0)), 3), 2);
    EXPECT_EQ(rm().IncreaseResouceRef(12345u), 0);
    EXPECT_EQ(rm().DecreaseResoucerRef(12345u), 0);
}

TEST_F(ResourceManagerTest, CachedAssetOfAnotherKindIsCountedButNotReturned) {
    SetUpContent();
    rm().LoadResource<TextAsset>(TextPath(0));
    EXPECT_EQ(rm().LoadResource<keel::engine::Sprite>(TextPath(0)), nullptr);
    EXPECT_EQ(Refs(TextPath(0)), 2);
    EXPECT_NE(rm().LoadResource<keel::engine::Asset>(TextPath(0)), nullptr) << "any kind";
}

TEST_F(ResourceManagerTest, SpriteAtlasLookups) {
    SetUpContent();
    keel::engine::Sprite* gold = rm().LoadSpriteBySpriteAtlas("Assets/Res/atlas/common.spriteatlas", "gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->width(), 4);
    EXPECT_EQ(rm().LoadSpriteBySpriteAtlas("Assets/Res/atlas/common.spriteatlas", "silver"), nullptr);
    EXPECT_EQ(Refs("Assets/Res/atlas/common.spriteatlas"), 2) << "the atlas stays held";
    EXPECT_EQ(rm().LoadSpriteBySpriteAtlas(TextPath(0)), nullptr);
    EXPECT_TRUE(Logged("不存在该图集：" + TextPath(0)));
}

TEST_F(ResourceManagerTest, ReleaseByObjectOfASharedAssetTakesTheLaterEntry) {
    SetUpContent();
    TextAsset* direct = rm().LoadResource<TextAsset>(TextPath(0));
    TextAsset* alias = rm().LoadResource<TextAsset>("Assets/Res/alias.txt");
    ASSERT_EQ(direct, alias);
    EXPECT_TRUE(rm().ReleaseResouce(direct, true));
    EXPECT_FALSE(Cached("Assets/Res/alias.txt"));
    EXPECT_TRUE(Cached(TextPath(0)));
    EXPECT_TRUE(rm().ReleaseResouce(direct, true));
    EXPECT_FALSE(Cached(TextPath(0)));
}

}  // namespace
