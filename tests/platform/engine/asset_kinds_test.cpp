// The asset kind records: names, suffixes, and each kind's check agreeing with its decoder.
#include "platform/engine/asset_kinds.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/engine/assets.h"
#include "tests/platform/engine/bundle_fixture.h"

namespace keel::testing {
namespace {

using namespace keel::engine;

TEST(AssetKinds, EveryKindHasOneRecordFoundByKindAndByName) {
    std::set<std::string> names;
    for (const AssetKindInfo& k : AssetKinds()) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(names.insert(k.name).second);
        EXPECT_EQ(FindAssetKind(k.kind), &k);
        EXPECT_EQ(FindAssetKind(k.name), &k);
        EXPECT_EQ(ParseAssetKind(AssetKindName(k.kind)), k.kind);
        EXPECT_NE(k.decode, nullptr);
    }
    EXPECT_EQ(FindAssetKind(AssetKind::Any), nullptr);
    EXPECT_EQ(ParseAssetKind("any"), std::nullopt);
    EXPECT_STREQ(AssetKindName(AssetKind::Any), "any");
}

TEST(AssetKinds, SourceFilesGetTheirKindBySuffix) {
    const std::pair<const char*, AssetKind> cases[] = {
        {"Assets/ui/Login.prefab", AssetKind::Template},
        {"Assets/ui/bg.png", AssetKind::Sprite},
        {"Assets/atlas/common.spriteatlas", AssetKind::SpriteAtlas},
        {"Assets/fx/glow.mat", AssetKind::Material},
        {"Assets/audio/click.wav", AssetKind::AudioClip},
        {"Assets/audio/theme.ogg", AssetKind::AudioClip},
        {"Assets/spine/hero.skel.json", AssetKind::SkeletonData},
        {"Assets/data/table.json", AssetKind::Text},
        {"Assets/readme", AssetKind::Text},
    };
    for (const auto& [path, kind] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(AssetKindOfFile(path).kind, kind);
    }
}

// What the content build lets through, a bundle can load: bytes each check accepts decode, and
// the links a check reports are the ones that matter to the build.
class AssetKindBundleTest : public BundleTest {};

TEST_F(AssetKindBundleTest, BytesACheckAcceptsDecode) {
    struct Case {
        AssetKind kind;
        std::string bytes;
        size_t linkedValues;
    };
    const Case cases[] = {
        {AssetKind::Template,
         R"({"name": "T", "children": [{"components": [{"type": "Collider", "fields": {"isTrigger": true}}]}]})",
         1},
        {AssetKind::Sprite, MakePng(2, 2), 0},
        {AssetKind::Texture2D, MakePng(3, 1), 0},
        {AssetKind::Material, R"({"shader": "S", "properties": {"tex": "Assets/t.png"}})", 1},
        {AssetKind::AudioClip, MakeWav(8000, 1, 10), 0},
        {AssetKind::SkeletonData, R"({"bones": []})", 0},
    };
    AssetBundleWriter w;
    for (const Case& c : cases) {
        SCOPED_TRACE(AssetKindName(c.kind));
        AssetLinks links;
        EXPECT_EQ(FindAssetKind(c.kind)->check(c.bytes, links), "");
        EXPECT_EQ(links.values.size(), c.linkedValues);
        w.Add(AssetKindName(c.kind), c.kind, c.bytes);
    }
    AssetBundle* b = AssetBundle::LoadFromFile(WriteBundle("kinds", w));
    ASSERT_NE(b, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(AssetKindName(c.kind));
        Asset* a = b->LoadAsset(AssetKindName(c.kind));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->kind(), c.kind);
    }
}

}  // namespace
}  // namespace keel::testing
