// GameObjectUtil: search order, removal rules, layer order, and the script overloads told apart
// by argument kinds.
#include "shell/script/game_object_util.h"

#include <gtest/gtest.h>

#include "tests/shell/script/ui_script_fixture.h"

using namespace keel;
using engine::GameObject;
using engine::Transform;
using shell::GameObjectUtil;

namespace {

GameObject* Child(GameObject* parent, const std::string& name) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
}

// root
//   a          (layer 1)
//     x        <- first "x" in pre-order
//   b
//     c
//       x
//   x
class GameObjectUtilTest : public keel::testing::UiScriptTest {
protected:
    GameObjectUtilTest() {
        root = GameObject::Create("root");
        a = Child(root, "a");
        ax = Child(a, "x");
        b = Child(root, "b");
        c = Child(b, "c");
        cx = Child(c, "x");
        rx = Child(root, "x");
    }
    GameObject *root, *a, *ax, *b, *c, *cx, *rx;
};

std::string Names(const std::vector<Transform*>& ts) {
    std::string out;
    for (Transform* t : ts) out += t->parent() ? t->parent()->gameObject()->name() + "/" : "-/";
    return out;
}

}  // namespace

TEST_F(GameObjectUtilTest, GetChildWalksPathsAndTreatsEmptyAndAbsentStarts) {
    EXPECT_EQ(GameObjectUtil::GetChild(root, "b/c/x"), cx);
    EXPECT_EQ(GameObjectUtil::GetChild(root, ""), root) << "an empty path is the start itself";
    EXPECT_EQ(GameObjectUtil::GetChild(root, "b/x"), nullptr);
    EXPECT_EQ(GameObjectUtil::GetChild(static_cast<GameObject*>(nullptr), "a"), nullptr);
    EXPECT_EQ(GameObjectUtil::GetChild(b->transform(), "c"), c);
    EXPECT_EQ(GameObjectUtil::GetTranChild(b->transform(), "c/x"), cx->transform());
    EXPECT_EQ(GameObjectUtil::GetTranChild(nullptr, ""), nullptr);
}

TEST_F(GameObjectUtilTest, RecursiveSearchIsPreOrderFirstMatchStartIncluded) {
    EXPECT_EQ(GameObjectUtil::GetChildRecursively(root, "x"), ax) << "the earlier branch wins";
    EXPECT_EQ(GameObjectUtil::GetChildRecursively(b, "x"), cx);
    ax->setName("root");
    EXPECT_EQ(GameObjectUtil::GetChildRecursively(root, "root"), root)
        << "the start's own name matches before any descendant";
    EXPECT_EQ(GameObjectUtil::GetChildRecursively(root, ""), nullptr);
    EXPECT_EQ(GameObjectUtil::GetChildRecursively(nullptr, "x"), nullptr);
    EXPECT_EQ(GameObjectUtil::GetComponentRecursively<Transform>(root, "c"), c->transform());
    EXPECT_EQ(GameObjectUtil::GetChildComponent<Transform>(root, "nope"), nullptr);
}

TEST_F(GameObjectUtilTest, GetTranChildsListsTheStartFirstThenPreOrder) {
    EXPECT_EQ(Names(GameObjectUtil::GetTranChilds(root->transform(), "x")), "a/c/root/");
    rx->setName("y");
    root->setName("x");
    EXPECT_EQ(Names(GameObjectUtil::GetTranChilds(root->transform(), "x")), "-/a/c/");
    EXPECT_TRUE(GameObjectUtil::GetTranChilds(nullptr, "x").empty());
}

TEST_F(GameObjectUtilTest, RemovalsTouchDirectChildrenOnlyAtTheEndOfTheFrame) {
    engine::Handle<GameObject> ha = a, hax = ax, hb = b, hc = c, hrx = rx;
    GameObjectUtil::RemoveAllChildButName(root, "x");
    EXPECT_TRUE(ha && hb) << "destruction waits for the end of the frame";
    eng().RunFrames(1);
    EXPECT_FALSE(ha || hax || hb || hc) << "a and b went, their children with them";
    EXPECT_TRUE(hrx);

    GameObject* r2 = Child(root, "Renderer");
    GameObject* inner = Child(r2, "x");
    engine::Handle<GameObject> hinner = inner;
    GameObjectUtil::RemoveAllChildByName(root, "x");
    eng().RunFrames(1);
    EXPECT_FALSE(hrx);
    EXPECT_TRUE(hinner) << "grandchildren are not searched";
    GameObjectUtil::RemoveAllChildByName(nullptr, "x");
}

TEST_F(GameObjectUtilTest, LayersAreSetChildrenBeforeParents) {
    GameObjectUtil::SetLayerRecursively(b, 5);
    EXPECT_EQ(b->layer(), 5);
    EXPECT_EQ(cx->layer(), 5);
    EXPECT_EQ(a->layer(), 0);
    GameObjectUtil::SetLayerRecursively(static_cast<GameObject*>(nullptr), 5);
}

TEST_F(GameObjectUtilTest, ScriptOverloadsFollowArgumentKinds) {
    AddClient();
    ASSERT_EQ(Run(R"(
        local root = Engine.GameObject.Find("root")
        assert(GameObjectUtil.GetChild(root, "b/c").name == "c")
        assert(GameObjectUtil.GetChild(root.transform, "b").name == "b")
        assert(GameObjectUtil.GetChild(nil, "b") == nil)
        assert(GameObjectUtil.GetChild(root, nil) == root)
        assert(GameObjectUtil.GetTranChild(root.transform, "a/x").gameObject.name == "x")
        local xs = GameObjectUtil.GetTranChilds(root.transform, "x")
        assert(#xs == 3 and xs[1].parent.gameObject.name == "a", #xs)
        assert(GameObjectUtil.GetChildRecursively(root, "x").transform.parent.gameObject.name == "a")
        GameObjectUtil.SetLayerRecursively(root.transform, 3)
        assert(root.layer == 3)
        GameObjectUtil.Destroy(GameObjectUtil.GetChild(root, "a"), 1)   -- does nothing
        GameObjectUtil.Destroy(GameObjectUtil.GetChild(root, "b"))      -- at the frame's end
        GameObjectUtil.DestroyImmediate(GameObjectUtil.GetChild(root, "x"))
        assert(GameObjectUtil.GetChild(root, "x") == nil)
    )"),
              "");
    eng().RunFrames(1);
    EXPECT_TRUE(GameObjectUtil::GetChild(root, "a"));
    EXPECT_FALSE(GameObjectUtil::GetChild(root, "b"));
}

TEST_F(GameObjectUtilTest, RectValuesGoThroughComponentsAndRectSizeIsTheResolvedRect) {
    auto* go = GameObject::Create("panel", GameObject::TransformKind::Rect);
    auto* rt = static_cast<engine::RectTransform*>(go->transform());
    GameObjectUtil::SetSizeDelta(rt, 100, 40);
    GameObjectUtil::SetPivot(rt, 0, 1);
    GameObjectUtil::SetAnchoredPosition3D(rt, 1, 2, 3);
    EXPECT_EQ(GameObjectUtil::GetAnchoredPosition(rt), (engine::Vec2{1, 2}));
    EXPECT_EQ(GameObjectUtil::GetAnchoredPosition3D(rt), (engine::Vec3{1, 2, 3}));
    EXPECT_EQ(GameObjectUtil::GetRectSize(rt), (engine::Vec2{100, 40}));
    GameObjectUtil::SetOffsetMin(rt, -10, -10);
    EXPECT_EQ(GameObjectUtil::GetOffsetMin(rt), (engine::Vec2{-10, -10}));
}
