// AssetManager's skeletal members on the manual clock: the one-frame waits, the objects and
// components they make, callbacks per loop and once, asset swaps and the resource cache's
// reference counts of the data assets.
#include <gtest/gtest.h>

#include "platform/engine/transform.h"
#include "platform/luahost/engine_types.h"
#include "platform/luahost/luahost.h"
#include "platform/skeleton/skeleton_lua.h"
#include "platform/uikit/uikit_lua.h"
#include "shell/assets/asset_manager_lua.h"
#include "platform/skeleton/skeleton_components.h"
#include "platform/skeleton/ui_skeleton.h"
#include "platform/skeleton/world_skeleton.h"
#include "platform/uikit/uikit_components.h"
#include "shell/assets/asset_manager.h"
#include "tests/platform/engine/bundle_fixture.h"
#include "tests/platform/skeleton/skeleton_fixture.h"
#include "tests/shell/resource/resource_fixture.h"

using namespace keel;
using engine::GameObject;
using skeleton::UiSkeleton;
using skeleton::WorldSkeleton;

namespace {

constexpr const char* HERO = "Assets/Res/spine/hero.skel.json";
constexpr const char* HERO_V2 = "Assets/Res/spine/v2/hero_v2.skel.json";  // contains "hero"
constexpr const char* OGRE = "Assets/Res/spine/ogre.skel.json";
constexpr const char* ATLAS = "Assets/Res/spine/chain.spriteatlas";

class AssetManagerSpine : public keel::testing::ResourceTest {
protected:
    AssetManagerSpine() {
        engine::AssetBundleWriter w;
        w.Add("Assets/Res/spine/chain.png", engine::AssetKind::Texture2D,
              keel::testing::MakePng(8, 4));
        w.Add(ATLAS, engine::AssetKind::SpriteAtlas,
              R"({"sprites": [{"name": "box", "texture": "Assets/Res/spine/chain.png"}]})");
        for (const char* path : {HERO, HERO_V2, OGRE})
            w.Add(path, engine::AssetKind::SkeletonData, keel::testing::CHAIN_JSON);
        WriteDataBundle("spine", w);
        WriteConfig({{HERO, "spine"}, {HERO_V2, "spine"}, {OGRE, "spine"}});
        StartFramework();
        uikit::RegisterUikitComponents();
        skeleton::RegisterSkeletonComponents();
        am = shell::AssetManager::instance();
        parent = GameObject::Create("parent", GameObject::TransformKind::Rect);
    }

    shell::AssetManager* am = nullptr;
    GameObject* parent = nullptr;
};

TEST_F(AssetManagerSpine, AddToParentWaitsAFrameAndMakesAQuietChild) {
    am->AsyncAddSpineAssetToParent(HERO, parent);
    EXPECT_EQ(parent->transform()->childCount(), 0) << "nothing before the next frame";
    eng().Tick();
    eng().Tick();
    ASSERT_EQ(parent->transform()->childCount(), 1);
    GameObject* node = parent->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(node->name(), "spine_ani");
    EXPECT_EQ(node->layer(), 5);
    EXPECT_EQ(node->transform()->localPosition(), (engine::Vec3{0, 0, 0}));
    auto* graphic = node->GetComponent<UiSkeleton>();
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->state()->current(0), nullptr) << "playing nothing";
    EXPECT_EQ(graphic->timeScale, 1);
    EXPECT_FALSE(graphic->cullTransparentMesh);
    EXPECT_EQ(graphic->material.Get(), am->spineMaterial());
    EXPECT_EQ(Refs(HERO), 1);

    GameObject* got = nullptr;
    am->AsyncAddSpineAssetToParent(HERO, parent, "boss", "beat", true,
                                   [&](GameObject* o) { got = o; }, 2);
    eng().Tick();
    eng().Tick();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->name(), "boss");
    auto* boss = got->GetComponent<UiSkeleton>();
    EXPECT_EQ(boss->state()->current(0)->animation->name, "beat");
    EXPECT_EQ(boss->timeScale, 2);
    EXPECT_EQ(Refs(HERO), 2) << "one hold per load";
}

TEST_F(AssetManagerSpine, LoadOrReplaceKeepsTheSameAssetAndReplacesAnother) {
    GameObject* obj = am->LoasUISpineAsset(HERO, parent);
    auto* first = parent->GetComponent<UiSkeleton>();
    ASSERT_EQ(obj, parent);
    EXPECT_EQ(am->LoasUISpineAsset(OGRE, parent), parent) << "has one: nothing loaded";
    EXPECT_EQ(Refs(HERO), 1);
    EXPECT_FALSE(Cached(OGRE));

    int calls = 0;
    am->AsyncLoasUISpineAsset(HERO_V2, parent, [&](GameObject*) { ++calls; });
    eng().Tick();
    eng().Tick();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(parent->GetComponent<UiSkeleton>(), first) << "the last segment names the asset";
    EXPECT_EQ(Refs(HERO_V2), 1) << "the load's hold stays counted";

    for (const char* name : {"Renderer", "a", "b"})
        GameObject::Create(name)->transform()->SetParent(parent->transform(), false);
    am->AsyncLoasUISpineAsset(OGRE, parent, [&](GameObject*) { ++calls; });
    eng().Tick();  // the old graphic released and removed, children but "Renderer" going
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(parent->GetComponent<UiSkeleton>(), nullptr);
    EXPECT_FALSE(Cached(HERO)) << "released with the destroy flag";
    eng().Tick();  // one frame later: the new graphic
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(parent->transform()->childCount(), 1);
    EXPECT_EQ(parent->transform()->GetChild(0)->gameObject()->name(), "Renderer");
    auto* now = parent->GetComponent<UiSkeleton>();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->skeletonDataAsset()->name(), OGRE);
    EXPECT_FALSE(now->raycastTarget);
    EXPECT_EQ(Refs(OGRE), 1);

    am->AsyncLoasUISpineAsset("Assets/Res/spine/none.skel.json", parent,
                              [&](GameObject*) { ++calls; });
    eng().Tick();
    eng().Tick();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(Logged("此路径资源为空，请检测！Assets/Res/spine/none.skel.json"));
}

TEST_F(AssetManagerSpine, AnimatorCallbacksPerLoopAndOnce) {
    am->LoasUISpineAsset(HERO, parent);
    std::vector<std::string> heard;
    int loops = 0;
    am->SetUISpineAssetAnimator(parent, "beat", true, [&](GameObject* o) {
        EXPECT_EQ(o, parent);
        ++loops;
    }, [&](const std::string& e) { heard.push_back(e); });
    eng().RunFrames(110);  // 2.2 s of 0.02 s frames
    EXPECT_EQ(loops, 2);
    EXPECT_EQ(heard, (std::vector<std::string>{"zero", "half", "end", "zero", "half", "end",
                                               "zero"}));

    GameObject* world = GameObject::Create("world");
    am->LoasSpineAsset(HERO, world);
    ASSERT_NE(world->GetComponent<WorldSkeleton>(), nullptr);
    int once = 0;
    am->SetSpineAssetAnimator(world, "beat", true, [&] { ++once; });
    eng().RunFrames(110);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(Refs(HERO), 2);

    am->SetSpinePlaySpeed(parent, 0.5f);
    EXPECT_EQ(parent->GetComponent<UiSkeleton>()->timeScale, 0.5f);
    am->SetSpinePlaySpeed(world, 3);
    EXPECT_TRUE(Logged("该节点缺少骨骼动画组件：world"));
    am->SetSpinePlaySpeed(nullptr, 3);
}

TEST_F(AssetManagerSpine, SwapsAndReleasesCountHolds) {
    am->LoasUISpineAsset(HERO, parent);
    auto* graphic = parent->GetComponent<UiSkeleton>();
    am->AsyncChangSpineAsset(OGRE, parent, {});
    eng().Tick();
    eng().Tick();
    EXPECT_EQ(graphic->skeletonDataAsset()->name(), HERO) << "no callback: untouched";
    EXPECT_FALSE(Cached(OGRE));

    GameObject* got = nullptr;
    am->AsyncChangSpineAsset(OGRE, parent, [&](GameObject* o) { got = o; });
    eng().Tick();
    eng().Tick();
    EXPECT_EQ(got, parent);
    EXPECT_EQ(graphic->skeletonDataAsset()->name(), OGRE);
    EXPECT_TRUE(Unreferenced(HERO)) << "released without the destroy flag: parked";
    EXPECT_EQ(Refs(OGRE), 1);

    am->ChangUISpineAsset(HERO, parent);
    EXPECT_EQ(graphic->skeletonDataAsset()->name(), HERO);
    EXPECT_FALSE(graphic->valid()) << "not initialised until an animator call";
    EXPECT_TRUE(Unreferenced(OGRE));

    am->ReleaseSpineRes(graphic, true);
    EXPECT_EQ(graphic->skeletonDataAsset(), nullptr);
    EXPECT_FALSE(Cached(HERO));
    am->ReleaseSpineRes(graphic, true);  // detached already: nothing to release

    GameObject* world = GameObject::Create("world");
    am->LoasSpineAsset(OGRE, world);
    am->ChangSpineAsset(HERO, world);
    auto* s = world->GetComponent<WorldSkeleton>();
    EXPECT_EQ(s->skeletonDataAsset()->name(), HERO);
    EXPECT_EQ(Refs(HERO), 1);
    EXPECT_TRUE(s->valid()) << "a scene skeleton plays on until initialised again";
    am->ChangSpineAsset(HERO, parent);  // no scene skeleton there: nothing
    am->ChangUISpineAsset(HERO, world);
    EXPECT_EQ(Refs(HERO), 1);
}

TEST_F(AssetManagerSpine, FromLua) {
    luahost::LuaState lua;
    luahost::RegisterEngineTypes(lua.L());
    uikit::RegisterUikitLua(lua.L());
    skeleton::RegisterSkeletonLua(lua.L());
    shell::RegisterAssetManager(lua.L());
    lua.DoString(R"(
        am = AssetManager.instance
        parent = Engine.GameObject.Find("parent")
        loops, events = 0, {}
        am:AsyncAddSpineAssetToParent("Assets/Res/spine/hero.skel.json", parent, "", "", false,
            function(node)
                made = node
                am:SetUISpineAssetAnimator(node, "beat", true,
                    function(o) loops = loops + 1 end,
                    function(name) events[#events + 1] = name end)
            end)
    )", "test");
    eng().RunFrames(60);  // the routine's frame, then 1.18 s of animation
    lua.DoString(R"(
        assert(made and made.name == "spine_ani", "the node reached the callback")
        assert(loops == 1 and table.concat(events, ",") == "zero,half,end,zero", table.concat(events, ","))
        local g = made:GetComponent("UiSkeleton")
        assert(g.valid and g.skeletonDataAsset.name == "Assets/Res/spine/hero.skel.json")
        am:SetSpinePlaySpeed(made, 0.5)
        assert(g.timeScale == 0.5)
        am:ReleaseSpineRes(g, true)
        assert(g.skeletonDataAsset == nil and not g.valid)
        local ok, err = pcall(am.ReleaseSpineRes, am, made.transform, true)
        assert(not ok and err:find("UiSkeleton"), err)
    )", "test");
    EXPECT_FALSE(Cached(HERO));
}

}  // namespace
