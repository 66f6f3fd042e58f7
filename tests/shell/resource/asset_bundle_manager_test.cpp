// AssetBundleManager: the configuration read from a real "assetbundleconfig" bundle and the
// reference counts of real bundle files.
#include "shell/resource/asset_bundle_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/engine/assets.h"
#include "tests/shell/resource/resource_fixture.h"

namespace {

using keel::engine::AssetBundleWriter;
using keel::engine::AssetKind;
using keel::shell::AssetBundleManager;
using keel::shell::Crc32;
using keel::shell::ResouceItem;

class AssetBundleManagerTest : public keel::testing::ResourceTest {
protected:
    void WriteTextBundle(const std::string& name, const std::vector<std::string>& assets) {
        AssetBundleWriter w;
        for (const auto& a : assets) w.Add(a, AssetKind::Text, "bytes of " + a);
        WriteDataBundle(name, w);
    }
};

TEST_F(AssetBundleManagerTest, DependenciesOpenInOrderAndCloseWithTheLastRelease) {
    // The bundles are missing at first, so their error lines show the opening order.
    Configure({{"Assets/Res/a.txt", "a", {"b", "c"}}});
    AssetBundleManager& abm = AssetBundleManager::Instance();
    ResouceItem* item = abm.LoadResouceAssetBundle(Crc32::GetCrc32("Assets/Res/a.txt"));
    ASSERT_NE(item, nullptr);
    std::vector<std::string> errors;
    for (const auto& l : logs)
        if (l.second.starts_with(" Load AssetBundle Error:")) errors.push_back(l.second);
    EXPECT_EQ(errors, (std::vector<std::string>{" Load AssetBundle Error:" + DataPath("a"),
                                                " Load AssetBundle Error:" + DataPath("b"),
                                                " Load AssetBundle Error:" + DataPath("c")}));

    // With the files present (a fresh manager), each bundle gains one reference per open.
    keel::shell::AssetBundleManager::DestroyInstance();
    WriteTextBundle("a", {"Assets/Res/a.txt"});
    WriteTextBundle("b", {"b.txt"});
    WriteTextBundle("c", {"c.txt"});
    AssetBundleManager& fresh = AssetBundleManager::Instance();
    ASSERT_TRUE(fresh.LoadAssetBundleConfig());
    item = fresh.LoadResouceAssetBundle(Crc32::GetCrc32("Assets/Res/a.txt"));
    fresh.LoadResouceAssetBundle(Crc32::GetCrc32("Assets/Res/a.txt"));
    ASSERT_TRUE(item->m_AssetBundle);
    EXPECT_EQ(item->m_AssetBundle->name(), "a");
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(BundleRefs(name), 2) << name;

    keel::engine::Handle<keel::engine::TextAsset> text =
        item->m_AssetBundle->LoadAsset<keel::engine::TextAsset>("Assets/Res/a.txt");
    fresh.ReleaseAsset(item);
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(BundleRefs(name), 1) << name;
        EXPECT_TRUE(BundleOpen(name)) << name;
    }
    fresh.ReleaseAsset(item);
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(BundleRefs(name), -1) << name;
        EXPECT_FALSE(BundleOpen(name)) << name;
    }
    EXPECT_FALSE(text) << "closing a bundle unloads its assets";
}

TEST_F(AssetBundleManagerTest, TwoResourcesOfOneBundleShareItsCount) {
    WriteTextBundle("shared", {"Assets/Res/x.txt", "Assets/Res/y.txt"});
    Configure({{"Assets/Res/x.txt", "shared"}, {"Assets/Res/y.txt", "shared"}});
    AssetBundleManager& abm = AssetBundleManager::Instance();
    ResouceItem* x = abm.LoadResouceAssetBundle(Crc32::GetCrc32("Assets/Res/x.txt"));
    ResouceItem* y = abm.LoadResouceAssetBundle(Crc32::GetCrc32("Assets/Res/y.txt"));
    EXPECT_EQ(BundleRefs("shared"), 2);
    abm.ReleaseAsset(x);
    EXPECT_TRUE(BundleOpen("shared"));
    abm.ReleaseAsset(y);
    EXPECT_FALSE(BundleOpen("shared"));
    abm.ReleaseAsset(nullptr);
    abm.UnLoadAssetBundle("never-opened");
}

TEST_F(AssetBundleManagerTest, MissingBundleStaysRegisteredAndIsNotTriedAgain) {
    Configure({});
    AssetBundleManager& abm = AssetBundleManager::Instance();
    logs.clear();
    EXPECT_EQ(abm.LoadAssetBundle("gone"), nullptr);
    EXPECT_EQ(abm.LoadAssetBundle("gone"), nullptr);
    EXPECT_EQ(CountLogs(" Load AssetBundle Error:" + DataPath("gone")), 1);
    EXPECT_EQ(BundleRefs("gone"), 2);
    abm.UnLoadAssetBundle("gone");
    abm.UnLoadAssetBundle("gone");
    EXPECT_EQ(BundleRefs("gone"), 0) << "a failed open keeps its record";
}

TEST_F(AssetBundleManagerTest, DuplicateKeysKeepTheFirstEntry) {
    keel::shell::ABBase first = Entry({"Assets/Res/k.txt", "one", {}, "first"});
    keel::shell::ABBase second = Entry({"Assets/Res/k.txt", "two", {}, "second"});
    WriteConfigBundle(ConfigBytes({first, second}));
    AssetBundleManager& abm = AssetBundleManager::Instance();
    ASSERT_TRUE(abm.LoadAssetBundleConfig());
    EXPECT_TRUE(Logged("重复的Crc 资源名:second ab包名：two"));
    ResouceItem* item = abm.FindResourceItme(Crc32::GetCrc32("Assets/Res/k.txt"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_AssetName, "first");
    EXPECT_EQ(item->m_ABName, "one");
}

TEST_F(AssetBundleManagerTest, UnknownKeyIsLoggedInUnsignedDecimal) {
    Configure({});
    EXPECT_EQ(AssetBundleManager::Instance().LoadResouceAssetBundle(0xFFFFFFFFu), nullptr);
    EXPECT_TRUE(Logged("LoadResourceAssetBundle error: can not find crc 4294967295 in AssetBundleConfig"));
}

TEST_F(AssetBundleManagerTest, ConfigurationFailures) {
    AssetBundleManager& abm = AssetBundleManager::Instance();
    EXPECT_FALSE(abm.LoadAssetBundleConfig()) << "no configuration bundle";
    EXPECT_TRUE(Logged("AssetBundleConfig is no exist!"));

    AssetBundleWriter w;  // the bundle without its text asset
    w.Add("other", AssetKind::Text, "x");
    WriteDataBundle("assetbundleconfig", w);
    logs.clear();
    EXPECT_FALSE(abm.LoadAssetBundleConfig());
    EXPECT_TRUE(Logged("AssetBundleConfig is no exist!"));
    EXPECT_EQ(abm.FindResourceItme(0), nullptr);
}

TEST_F(AssetBundleManagerTest, LocalFileExistExLooksUnderData) {
    WriteTextBundle("present", {"p"});
    EXPECT_TRUE(AssetBundleManager::Instance().LocalFileExistEx("present"));
    EXPECT_FALSE(AssetBundleManager::Instance().LocalFileExistEx("absent"));
    std::filesystem::create_directories(DataPath("folder"));
    EXPECT_FALSE(AssetBundleManager::Instance().LocalFileExistEx("folder"))
        << "a folder is not a file";
    EXPECT_EQ(AssetBundleManager::Instance().ABLoadPath(), DataPath(""));
}

}  // namespace
