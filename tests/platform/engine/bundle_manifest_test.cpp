// The bundle-set manifest: listed bundles, direct and transitive dependencies.
#include <gtest/gtest.h>

#include "platform/engine/asset_bundle_manifest.h"
#include "tests/platform/engine/bundle_fixture.h"

using namespace keel::engine;
using keel::testing::BundleTest;

namespace {

using Names = std::vector<std::string>;

class BundleManifest : public BundleTest {
protected:
    AssetBundleManifest* Load(const std::string& json) {
        AssetBundleWriter w;
        w.Add("AssetBundleManifest", AssetKind::Manifest, json);
        AssetBundle* b = AssetBundle::LoadFromFile(WriteBundle("Android", w));
        return b ? b->LoadAsset<AssetBundleManifest>("AssetBundleManifest") : nullptr;
    }
};

TEST_F(BundleManifest, DependenciesDirectAndTransitiveInListedOrderEachOnce) {
    // ui -> (common, font); common -> (base, font); font -> base; base -> ui (a cycle back).
    AssetBundleManifest* m = Load(R"({"bundles": [
        {"name": "ui", "dependencies": ["common", "font"]},
        {"name": "common", "dependencies": ["base", "font"]},
        {"name": "font", "dependencies": ["base"]},
        {"name": "base", "dependencies": ["ui"]},
        {"name": "lua"}]})");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetAllAssetBundles(), (Names{"ui", "common", "font", "base", "lua"}));
    EXPECT_EQ(m->GetDirectDependencies("ui"), (Names{"common", "font"}));
    EXPECT_EQ(m->GetDirectDependencies("lua"), Names{});
    EXPECT_EQ(m->GetDirectDependencies("nope"), Names{});
    struct Case {
        const char* bundle;
        Names all;
    };
    for (const Case& c :
         {Case{"ui", {"common", "base", "font"}}, Case{"common", {"base", "ui", "font"}},
          Case{"font", {"base", "ui", "common"}}, Case{"lua", {}}, Case{"nope", {}}}) {
        SCOPED_TRACE(c.bundle);
        EXPECT_EQ(m->GetAllDependencies(c.bundle), c.all);
    }
}

TEST_F(BundleManifest, BadManifestsFailTheirLoad) {
    struct Case {
        const char* json;
        const char* log;
    };
    for (const Case& c :
         {Case{R"({"bundles": [{"name": "a", "dependencies": ["b"]}]})",
               "depends on the unlisted 'b'"},
          Case{R"({"bundles": [{"name": "a"}, {"name": "a"}]})", "bundle 'a' is listed twice"},
          Case{R"({"list": []})", "needs a 'bundles' array"}}) {
        SCOPED_TRACE(c.json);
        logs.clear();
        EXPECT_EQ(Load(c.json), nullptr);
        EXPECT_TRUE(LoggedContaining(c.log));
        AssetBundle::UnloadAllAssetBundles(true);
    }
}

}  // namespace
