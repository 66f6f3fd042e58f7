// The bundle writer: deterministic files that the loader reads back.
#include <gtest/gtest.h>

#include "platform/engine/assets.h"
#include "tests/platform/engine/bundle_fixture.h"

using namespace keel::engine;
using keel::testing::BundleTest;

namespace {

using BundleWriter = BundleTest;

TEST_F(BundleWriter, SameEntriesInAnyOrderGiveByteIdenticalFiles) {
    std::string png = keel::testing::MakePng(3, 3);
    AssetBundleWriter a, b;
    a.Add("b/two.txt", AssetKind::Text, "two");
    a.Add("a/one.png", AssetKind::Texture2D, png);
    a.Add("c", AssetKind::Text, "first");
    b.Add("c", AssetKind::Text, "replaced below");
    b.Add("a/one.png", AssetKind::Texture2D, png);
    b.Add("b/two.txt", AssetKind::Text, "two");
    b.Add("c", AssetKind::Text, "first");
    EXPECT_EQ(b.size(), 3u);
    std::string pa = WriteBundle("a", a);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(1100));  // a clock-stamped zip would differ now
    std::string pb = WriteBundle("b", b);
    std::string bytesA = keel::testing::ReadFile(pa);
    EXPECT_FALSE(bytesA.empty());
    EXPECT_EQ(bytesA, keel::testing::ReadFile(pb));

    AssetBundle* bundle = AssetBundle::LoadFromFile(pa);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetAllAssetNames(),
              (std::vector<std::string>{"a/one.png", "b/two.txt", "c"}));
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("c")->text(), "first");
}

TEST_F(BundleWriter, RefusesEntriesItCannotName) {
    std::string error;
    AssetBundleWriter noName;
    noName.Add("", AssetKind::Text, "x");
    EXPECT_FALSE(noName.Write(PathOf("x"), &error));
    EXPECT_NE(error.find("empty"), std::string::npos);
    AssetBundleWriter noKind;
    noKind.Add("x", AssetKind::Any, "x");
    EXPECT_FALSE(noKind.Write(PathOf("x"), &error));
    EXPECT_NE(error.find("has no kind"), std::string::npos);
    AssetBundleWriter ok;
    EXPECT_FALSE(ok.Write(PathOf("no/such/dir/x"), &error));
}

}  // namespace
