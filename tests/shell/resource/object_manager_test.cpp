// ObjectManager: copies from real templates, pools with offline-data restore, limits, preloading,
// clearing and asynchronous copies.
#include "shell/resource/object_manager.h"

#include <gtest/gtest.h>

#include "platform/engine/effects.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_layout.h"
#include "shell/resource/offline_data.h"
#include "tests/shell/resource/resource_fixture.h"

namespace {

using keel::engine::AssetBundleWriter;
using keel::engine::AssetKind;
using keel::engine::Engine;
using keel::engine::GameObject;
using keel::engine::Handle;
using keel::engine::Vec3;
using keel::shell::AsyncParam;
using keel::shell::Crc32;
using keel::shell::ObjectManager;
using keel::shell::ResouceObj;
using keel::shell::RES_MIDDLE;

const std::string HERO = "Assets/Res/prefabs/hero.prefab";
const std::string PANEL = "Assets/Res/prefabs/ui/panel.prefab";
const std::string TEXT = "Assets/Res/data/notes.txt";

// The layout of an authored hierarchy: built live, captured with BindData, dumped for saving.
template <class Data, class Build>
std::string AuthoredLayout(Build build) {
    GameObject* root = build();
    root->AddComponent<Data>()->BindData();
    std::string layout = keel::engine::DumpHierarchy(*root, keel::engine::Save).dump();
    Engine::DestroyImmediate(root);
    return layout;
}

class ObjectManagerTest : public keel::testing::ResourceTest {
protected:
    ObjectManagerTest() {
        ObjectManager::Instance();  // registers the offline-data components the templates name
        AssetBundleWriter w;
        w.Add(HERO, AssetKind::Template, AuthoredLayout<keel::shell::EffectOfflineData>([] {
                  GameObject* hero = GameObject::Create("Hero");
                  GameObject* arm = GameObject::Create("Arm");
                  arm->transform()->SetParent(hero->transform(), false);
                  arm->transform()->setLocalPosition({1, 2, 3});
                  arm->AddComponent<keel::engine::ParticleSystem>();
                  GameObject* hidden = GameObject::Create("Hidden");
                  hidden->transform()->SetParent(hero->transform(), false);
                  hidden->SetActive(false);
                  return hero;
              }));
        w.Add(PANEL, AssetKind::Template, AuthoredLayout<keel::shell::UIOfflineData>([] {
                  GameObject* panel = GameObject::Create("Panel", GameObject::TransformKind::Rect);
                  auto* rt = static_cast<keel::engine::RectTransform*>(panel->transform());
                  rt->setAnchorMin({0, 0});
                  rt->setAnchorMax({1, 1});
                  rt->setSizeDelta({-20, -10});
                  return panel;
              }));
        w.Add(TEXT, AssetKind::Text, "not a template");
        WriteDataBundle("prefabs", w);
        WriteConfig({{HERO, "prefabs"}, {PANEL, "prefabs"}, {TEXT, "prefabs"}});
        StartFramework();
    }
    ObjectManager& om() { return ObjectManager::Instance(); }
    int FreeRecords() { return om().GetOrCreatClassPool<ResouceObj>(0).FreeCount(); }
    int Pooled(const std::string& path) { return om().PoolCount(Crc32::GetCrc32(path)); }
};

TEST_F(ObjectManagerTest, ReleasedCopyComesBackRestored) {
    GameObject* hero = om().InstantiateObject(HERO, true);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(Refs(HERO), 1);
    EXPECT_EQ(hero->transform()->parent(), om().SceneTrs.Get());
    EXPECT_TRUE(om().IsObjectManagerCreat(hero));
    ASSERT_NE(om().FindOfflineData(hero), nullptr);

    // The game changes the copy, then gives it back.
    keel::engine::Transform* arm = hero->transform()->Find("Arm");
    arm->setLocalPosition({9, 9, 9});
    arm->setLocalScale({2, 2, 2});
    hero->transform()->Find("Hidden")->gameObject()->SetActive(true);
    auto* particles = arm->gameObject()->GetComponent<keel::engine::ParticleSystem>();
    particles->Emit(5);
    om().ReleaseObject(hero);
    EXPECT_EQ(Refs(HERO), 0);
    EXPECT_EQ(Pooled(HERO), 1);
    EXPECT_EQ(hero->transform()->parent(), om().RecyclePoolTrs.Get());
    EXPECT_TRUE(hero->activeSelf());

    EXPECT_EQ(om().InstantiateObject(HERO), hero);
    EXPECT_EQ(Refs(HERO), 1);
    EXPECT_EQ(Pooled(HERO), 0);
    EXPECT_EQ(arm->localPosition().x, 1);
    EXPECT_EQ(arm->localPosition().z, 3);
    EXPECT_EQ(arm->localScale().x, 1);
    EXPECT_FALSE(hero->transform()->Find("Hidden")->gameObject()->activeSelf());
    EXPECT_EQ(particles->particleCount(), 0);
    EXPECT_TRUE(particles->isPlaying());
}

TEST_F(ObjectManagerTest, RestoreDestroysOnlyChildrenTheManagerDidNotMake) {
    GameObject* hero = om().InstantiateObject(HERO);
    Handle<GameObject> plain1 = GameObject::Create("Plain1");
    Handle<GameObject> plain2 = GameObject::Create("Plain2");
    Handle<GameObject> made = om().InstantiateObject(PANEL);
    for (const auto& h : {plain1, plain2, made}) h->transform()->SetParent(hero->transform(), false);
    om().ReleaseObject(hero);
    ASSERT_EQ(om().InstantiateObject(HERO), hero);
    eng().Tick();  // destruction takes effect at the end of the frame
    EXPECT_FALSE(plain1);
    EXPECT_FALSE(plain2);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->transform()->parent(), hero->transform());
}

TEST_F(ObjectManagerTest, UiCopyGetsItsRectangleBack) {
    GameObject* panel = om().InstantiateObject(PANEL);
    auto* rt = static_cast<keel::engine::RectTransform*>(panel->transform());
    rt->setAnchorMax({0.5f, 0.5f});
    rt->setSizeDelta({7, 7});
    om().ReleaseObject(panel);
    ASSERT_EQ(om().InstantiateObject(PANEL), panel);
    EXPECT_EQ(rt->anchorMax().x, 1);
    EXPECT_EQ(rt->sizeDelta().x, -20);
    EXPECT_EQ(rt->sizeDelta().y, -10);
}

TEST_F(ObjectManagerTest, PoolLimitAndImmediateDestruction) {
    GameObject* a = om().InstantiateObject(HERO);
    GameObject* b = om().InstantiateObject(HERO);
    Handle<GameObject> c = om().InstantiateObject(HERO);
    EXPECT_EQ(Refs(HERO), 3);
    om().ReleaseObject(a, 2);
    om().ReleaseObject(b, 2);
    om().ReleaseObject(c.Get(), 2);  // the pool is full: destroyed, template released
    EXPECT_EQ(Pooled(HERO), 2);
    EXPECT_EQ(Refs(HERO), 0);
    EXPECT_FALSE(om().IsObjectManagerCreat(c.Get()));
    eng().Tick();
    EXPECT_FALSE(c);

    Handle<GameObject> d = om().InstantiateObject(PANEL);
    om().ReleaseObject(d.Get(), 0);
    EXPECT_EQ(Pooled(PANEL), 0);
    EXPECT_TRUE(Unreferenced(PANEL)) << "released to zero without destroying the entry";
    eng().Tick();
    EXPECT_FALSE(d);
}

TEST_F(ObjectManagerTest, ReleasingTwiceOrAStrangerChangesNothing) {
    GameObject* hero = om().InstantiateObject(HERO);
    om().ReleaseObject(hero);
    logs.clear();
    om().ReleaseObject(hero);
    EXPECT_TRUE(Logged("该对象已经放回对象池了，检测自己是否情况引用!"));
    EXPECT_EQ(Pooled(HERO), 1);
    EXPECT_EQ(Refs(HERO), 0);

    GameObject* stranger = GameObject::Create("Stranger");
    logs.clear();
    om().ReleaseObject(stranger);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].first, keel::engine::LogType::Log);
    EXPECT_EQ(logs[0].second, "Stranger对象不是ObjectManager创建的！");
    om().ReleaseObject(nullptr);
}

TEST_F(ObjectManagerTest, PreloadParksActiveCopiesAndClearingKeepsTheUnclearable) {
    om().PreloadGameObject(HERO, 3);
    EXPECT_EQ(Pooled(HERO), 3);
    EXPECT_EQ(Refs(HERO), 0);
    EXPECT_TRUE(Cached(HERO));
    EXPECT_FALSE(Item(HERO)->m_Clear) << "preloaded copies default to unclearable";
    EXPECT_EQ(om().RecyclePoolTrs->childCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(om().RecyclePoolTrs->GetChild(i)->gameObject()->activeSelf());

    om().PreloadGameObject(PANEL, 2, true);
    om().ClearCache();
    EXPECT_EQ(Pooled(HERO), 3);
    EXPECT_EQ(Pooled(PANEL), 0);
    eng().Tick();
    EXPECT_EQ(om().RecyclePoolTrs->childCount(), 3);

    om().PreloadGameObject(HERO, 2);  // takes parked copies first: still 3
    EXPECT_EQ(Pooled(HERO), 3);
}

TEST_F(ObjectManagerTest, DestroyingTheTemplateEntryClearsItsParkedCopies) {
    Handle<GameObject> hero = om().InstantiateObject(HERO);
    om().ReleaseObject(hero.Get());
    keel::shell::ResourceManager::Instance().ClearCache();  // count 0 and clearable
    EXPECT_FALSE(Cached(HERO));
    EXPECT_EQ(Pooled(HERO), 0);
    EXPECT_FALSE(BundleOpen("prefabs"));
    eng().Tick();
    EXPECT_FALSE(hero);
}

TEST_F(ObjectManagerTest, NoCopyGivesBackTheRecordAndTheCount) {
    const int free = FreeRecords();
    EXPECT_EQ(om().InstantiateObject(TEXT), nullptr);
    EXPECT_EQ(Refs(TEXT), 0);
    EXPECT_TRUE(Unreferenced(TEXT));
    EXPECT_EQ(om().InstantiateObject("Assets/Res/prefabs/unknown.prefab"), nullptr);
    EXPECT_EQ(FreeRecords(), free);
}

TEST_F(ObjectManagerTest, AsynchronousCopies) {
    std::vector<Handle<GameObject>> made;
    std::vector<int> params;
    auto onDone = [&](const std::string&, keel::engine::Object* obj, const AsyncParam& p1, const AsyncParam&,
                      const AsyncParam&) {
        made.emplace_back(dynamic_cast<GameObject*>(obj));
        params.push_back(std::any_cast<int>(p1));
    };
    const int64_t first = om().InstantiateObjectAsync(HERO, onDone, RES_MIDDLE, true, 10);
    const int64_t second = om().InstantiateObjectAsync(HERO, onDone, RES_MIDDLE, false, 20);
    const int64_t third = om().InstantiateObjectAsync(PANEL, onDone, RES_MIDDLE, false, 30);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(third, 2);
    EXPECT_TRUE(om().IsingAsyncLoad(first));
    om().CancleLoad(third);  // queued: withdrawn
    EXPECT_FALSE(om().IsingAsyncLoad(third));

    TickUntil([&] { return made.size() == 2; });
    EXPECT_FALSE(om().IsingAsyncLoad(first));
    EXPECT_FALSE(om().IsingAsyncLoad(second));
    EXPECT_EQ(params, (std::vector<int>{10, 20}));
    ASSERT_TRUE(made[0] && made[1]);
    EXPECT_NE(made[0].Get(), made[1].Get());
    EXPECT_EQ(made[0]->transform()->parent(), om().SceneTrs.Get());
    EXPECT_TRUE(om().IsObjectManagerCreat(made[1].Get()));
    EXPECT_EQ(Refs(HERO), 2);
    EXPECT_FALSE(Cached(PANEL));

    // A parked copy is handed over at once.
    om().ReleaseObject(made[0].Get());
    om().InstantiateObjectAsync(HERO, onDone, RES_MIDDLE, false, 40);
    EXPECT_EQ(made.size(), 3u);
    EXPECT_EQ(made[2].Get(), made[0].Get());
    EXPECT_EQ(om().InstantiateObjectAsync("", onDone, RES_MIDDLE), 0);
}

TEST_F(ObjectManagerTest, AsynchronousCopyOfANonTemplateGivesItsCountBack) {
    int calls = 0;
    GameObject* received = nullptr;
    const int free = FreeRecords();
    om().InstantiateObjectAsync(TEXT,
                                [&](const std::string&, keel::engine::Object* obj, const AsyncParam&,
                                    const AsyncParam&, const AsyncParam&) {
                                    ++calls;
                                    received = dynamic_cast<GameObject*>(obj);
                                },
                                RES_MIDDLE);
    TickUntil([&] { return calls == 1; });
    EXPECT_EQ(received, nullptr);
    EXPECT_EQ(Refs(TEXT), 0);
    EXPECT_EQ(FreeRecords(), free);
}

}  // namespace
