// AssetManager's UI members from Lua: the sprite callback's one-element array, native size, and
// PlayAnim's callback timing on the manual clock.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/animator.h"
#include "platform/luahost/engine_types.h"
#include "platform/luahost/luahost.h"
#include "platform/uikit/image.h"
#include "platform/uikit/uikit_components.h"
#include "platform/uikit/uikit_lua.h"
#include "shell/assets/asset_manager.h"
#include "shell/assets/asset_manager_lua.h"
#include "tests/platform/engine/bundle_fixture.h"
#include "tests/shell/resource/resource_fixture.h"

using namespace keel;
using engine::GameObject;

namespace {

constexpr const char* ICON = "Assets/Res/ui/icon.png";

class AssetManagerUi : public keel::testing::ResourceTest {
protected:
    AssetManagerUi() : lua(std::make_unique<luahost::LuaState>()) {
        engine::AssetBundleWriter w;
        w.Add(ICON, engine::AssetKind::Sprite, keel::testing::MakePng(16, 9));
        WriteDataBundle("ui", w);
        WriteConfig({{ICON, "ui"}});
        StartFramework();
        uikit::RegisterUikitComponents();
        luahost::RegisterEngineTypes(lua->L());
        uikit::RegisterUikitLua(lua->L());
        shell::RegisterAssetManager(lua->L());

        image = GameObject::Create("img", GameObject::TransformKind::Rect)->AddComponent<uikit::Image>();
        auto* fx = GameObject::Create("fx")->AddComponent<engine::Animator>();
        fx->SetClips({{"idle", 1.0f}, {"boom", 0.09f}});
        GameObject::Create("parent");
    }
    std::string Run(const std::string& code) {
        try {
            lua->DoString(code, "test");
        } catch (const luahost::LuaError& e) {
            return e.message();
        }
        return "";
    }

    std::unique_ptr<luahost::LuaState> lua;
    uikit::Image* image;
};

}  // namespace

TEST_F(AssetManagerUi, SpriteCallbackGetsAOneElementArrayAndTheImageTheSprite) {
    ASSERT_EQ(Run(R"(
        am = AssetManager.instance
        img = Engine.GameObject.Find("img"):GetComponent("Image")
        am:LoadSpriteSpriteAsset(img, "Assets/Res/ui/icon.png", function(arr)
            count, got = #arr, arr[1]
        end)
        assert(count == 1 and got ~= nil, "an array of one holding the sprite")
        am:SetNativeSize(img)
        am:SetNativeSize(img.gameObject)   -- not an image: nothing
    )"),
              "");
    ASSERT_NE(image->sprite(), nullptr);
    EXPECT_EQ(image->sprite()->name(), ICON);
    auto* rt = static_cast<engine::RectTransform*>(image->transform());
    EXPECT_EQ(rt->sizeDelta(), (engine::Vec2{16, 9})) << "the sprite's pixel size";

    ASSERT_EQ(Run(R"(
        am:LoadSpriteSpriteAsset(img, "Assets/Res/ui/missing.png", function(arr)
            missing = type(arr) == "table" and arr[1] == nil
        end)
        assert(missing, "still an array, holding nil")
    )"),
              "");
    EXPECT_EQ(image->sprite(), nullptr) << "a failed load clears the sprite";
}

TEST_F(AssetManagerUi, PlayAnimCallsBackAfterTheClipTimesTheLoops) {
    // 0.02 s frames; "boom" lasts 0.09 s.
    ASSERT_EQ(Run(R"(
        am = AssetManager.instance
        fx, parent = Engine.GameObject.Find("fx"), Engine.GameObject.Find("parent")
        at = {}
        local function record(key) return function(copy)
            at[key] = Engine.Time.frameCount
            assert(copy.transform.parent == parent.transform, "the copy under the parent")
            assert(copy.transform.localPosition.x == 4, "at the offset")
        end end
        start = Engine.Time.frameCount
        am:PlayAnim(fx, parent, "boom", {x = 4, y = 0, z = 0}, record("once"))
        am:PlayAnim(fx, parent, "boom", {x = 4}, record("thrice"), 3)
        am:PlayAnim(fx, parent, "boom", {x = 4}, record("zero"), 0)
        am:PlayAnim(fx, parent, "nope", {x = 4}, record("unknown"))
        am:PlayAnim(nil, parent, "boom", {x = 4}, record("none"))
    )"),
              "");
    auto* parent = GameObject::Find("parent");
    EXPECT_EQ(parent->transform()->childCount(), 4);
    EXPECT_EQ(parent->transform()->GetChild(0)->gameObject()->GetComponent<engine::Animator>()->currentState(),
              "boom");
    eng().RunFrames(20);
    EXPECT_EQ(Run(R"(
        assert(at.zero == start + 1 and at.unknown == start + 1, "a zero wait ends next frame")
        assert(at.once == start + 5, at.once - start)
        assert(at.thrice == start + 14, at.thrice - start)
        assert(at.none == nil)
    )"),
              "");
    EXPECT_EQ(parent->transform()->childCount(), 4) << "the manager never destroys the copies";
}

TEST_F(AssetManagerUi, PlayAnimUnderAnInactiveParentLeavesNothingAndCallsNothing) {
    GameObject* hidden = GameObject::Create("hidden");
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(hidden->transform(), false);
    hidden->SetActive(false);
    shell::AssetManager::instance();
    const size_t objects = engine::detail::LiveObjectCount();
    int calls = 0;
    shell::AssetManager::instance()->PlayAnim(GameObject::Find("fx"), child, "boom", {}, 
                                              [&](GameObject*) { ++calls; });
    EXPECT_EQ(engine::detail::LiveObjectCount(), objects) << "the copy is destroyed at once";
    eng().RunFrames(10);
    EXPECT_EQ(calls, 0);

    GameObject* bare = GameObject::Create("bare");
    EXPECT_THROW(shell::AssetManager::instance()->PlayAnim(bare, GameObject::Find("parent"), "boom", {}, {}),
                 std::runtime_error)
        << "a template without an animator is a script error";
}
