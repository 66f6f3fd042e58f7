// UIManager: the UI root taken over, windows copied from templates into layers on the frame
// after the call, their start event one frame later, and the "outLog" line.
#include "shell/script/ui_manager.h"

#include <gtest/gtest.h>

#include "platform/engine/asset_bundle_writer.h"
#include "platform/uikit/canvas.h"
#include "shell/boot/boot_scene.h"
#include "shell/script/ui_lua_behaviour.h"
#include "tests/shell/script/ui_script_fixture.h"

using namespace keel;
using engine::GameObject;
using shell::UIManager;

namespace {

// Puts a login template into a real bundle and drives UIManager against a real canvas, partly from
// Lua and partly from C++. The order of the set-up matters: the bundle and its config are written
// before the framework starts, and the canvas is built before a test first asks for the manager.
// Because CreateWindow returns before the window is made, tests step frames one at a time and look
// for failures in the log instead of a return value.
constexpr const char* LOGIN = "Assets/Res/prefabs/ui/Login.prefab";

class UIManagerTest : public keel::testing::UiScriptTest {
protected:
    UIManagerTest() {
        engine::AssetBundleWriter w;
        w.Add(LOGIN, engine::AssetKind::Template, Layout([] {
                  // The layout is made unlike the window expected from it: another name, an offset
                  // of (5, 6, 0), a scale of 2 and inactive. The placement test can then tell that
                  // the manager resets each of these on the copy.
                  GameObject* login = GameObject::Create("LoginLayout", GameObject::TransformKind::Rect);
                  login->transform()->setLocalPosition({5, 6, 0});
                  login->transform()->setLocalScale({2, 2, 2});
                  GameObject* ok = GameObject::Create("ok", GameObject::TransformKind::Rect);
                  ok->transform()->SetParent(login->transform(), false);
                  login->SetActive(false);
                  return login;
              }));
        WriteDataBundle("ui", w);
        // Maps the template's path to the bundle "ui", which is how the framework finds the bundle
        // to open.
        WriteConfig({{LOGIN, "ui"}});
        StartFramework();
        canvas = shell::BuildUiRoot();
        AddClient();
    }
    // The index counts from zero while the object names count from one, so Layer(0) is "layer1".
    static engine::Transform* Layer(int i) { return UIManager::instance()->layers[i].Get(); }

    GameObject* canvas;
};

}  // namespace

TEST_F(UIManagerTest, TakesOverTheRootWithItsComponentsAndLayers) {
    // The manager sits on the existing canvas object instead of creating one of its own, which the
    // next check confirms.
    UIManager* ui = UIManager::instance();
    EXPECT_EQ(ui->gameObject(), canvas);
    EXPECT_EQ(ui->Canvas(), canvas->GetComponent<uikit::Canvas>());
    ASSERT_NE(ui->CanvasScaler(), nullptr);
    EXPECT_EQ(ui->CanvasScaler()->referenceResolution, (engine::Vec2{1280, 720}));
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(Layer(i), nullptr);
        EXPECT_EQ(Layer(i)->gameObject()->name(), "layer" + std::to_string(i + 1));
        // Anchors from (0, 0) to (1, 1) tie a layer to its parent's edges, so its size must equal
        // the 1280 by 720 of the root.
        auto* rt = static_cast<engine::RectTransform*>(Layer(i));
        EXPECT_EQ(rt->anchorMin(), (engine::Vec2{0, 0}));
        EXPECT_EQ(rt->anchorMax(), (engine::Vec2{1, 1}));
        EXPECT_EQ(rt->rect().Size(), (engine::Vec2{1280, 720})) << "stretched over the root";
    }
    EXPECT_EQ(Run("assert(UIManager.instance.Canvas ~= nil and UIManager.instance.CanvasScaler ~= nil)"), "");
}

TEST_F(UIManagerTest, CreateWindowPlacesTheCopyNextFrameAndStartsItTheFrameAfter) {
    ASSERT_EQ(Run("UIManager.instance:CreateWindow('Login')"), "");
    EXPECT_TRUE(Logged("LoadWindowAsync name = Login"));
    EXPECT_EQ(Layer(0)->childCount(), 0) << "nothing is made inside CreateWindow";
    eng().RunFrames(1);
    ASSERT_EQ(Layer(0)->childCount(), 1) << "the layer omitted is the first";
    GameObject* window = Layer(0)->GetChild(0)->gameObject();
    EXPECT_EQ(window->name(), "Login") << "named as asked, no copy suffix";
    // The template was saved inactive, so the manager must have switched the copy on.
    EXPECT_TRUE(window->activeSelf());
    EXPECT_EQ(window->transform()->localPosition(), (engine::Vec3{0, 0, 0}));
    EXPECT_EQ(window->transform()->localScale(), (engine::Vec3{1, 1, 1}));
    // The template carries no behaviour. The manager adds it, and without it the window would send
    // no events.
    EXPECT_NE(window->GetComponent<shell::UILuaBehaviour>(), nullptr);
    EXPECT_EQ(Trace(), "") << "the start event waits for the next frame update";
    eng().RunFrames(1);
    EXPECT_EQ(Trace(), "Start(obj:Login) OnShow(Login) ");

    // The layer number from Lua is used as it stands, without a shift from one-based counting, so
    // 3 means the fourth layer.
    ASSERT_EQ(Run("UIManager.instance:CreateWindow('Login', 3)"), "");
    eng().RunFrames(1);
    EXPECT_EQ(Layer(3)->childCount(), 1);
    EXPECT_EQ(Layer(0)->childCount(), 1) << "a second window of the same name is a new window";
}

TEST_F(UIManagerTest, OutLogDecidesTheLineAndAMissingKeyFailsTheLoad) {
    shell::AssetManager::instance()->configStr["outLog"] = false;
    UIManager::instance()->CreateWindow("Login", 1);
    eng().RunFrames(1);
    EXPECT_FALSE(Logged("LoadWindowAsync name = Login"));
    EXPECT_EQ(Layer(1)->childCount(), 1);

    // With the key gone the load itself fails, which differs from false, where only the log line
    // is left out. The logs are cleared so that an exception found below belongs to this load.
    shell::AssetManager::instance()->configStr.erase("outLog");
    logs.clear();
    UIManager::instance()->CreateWindow("Login", 2);
    eng().RunFrames(2);
    EXPECT_EQ(Layer(2)->childCount(), 0);
    bool error = false;
    for (auto& [type, text] : logs) error |= type == engine::LogType::Exception;
    EXPECT_TRUE(error) << "the routine fails with an error in the log";
}

TEST_F(UIManagerTest, BadLayersAndMissingTemplatesLogAndLeaveNoWindow) {
    // The count of scene roots is taken after this call, since otherwise the canvas leaving the
    // scene would change it.
    UIManager::instance();  // takes the root out of the active scene
    const size_t roots = engine::SceneManager::GetActiveScene().roots().size();
    // The layers are 0 to 3, so 4 is the first number out of range. The second call has a valid
    // layer but no template, and each call must log one exception.
    UIManager::instance()->CreateWindow("Login", 4);
    UIManager::instance()->CreateWindow("Nope", 0);
    eng().RunFrames(2);
    int errors = 0;
    for (auto& [type, text] : logs) errors += type == engine::LogType::Exception ? 1 : 0;
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().roots().size(), roots)
        << "no stray copy at the scene root";
    EXPECT_EQ(Layer(0)->childCount(), 0);
}

TEST_F(UIManagerTest, AddPerfabToLayerMovesAndKeepsTheActiveState) {
    GameObject* item = GameObject::Create("item", GameObject::TransformKind::Rect);
    item->transform()->setLocalPosition({3, 4, 5});
    item->SetActive(false);
    // The third layer receives the first one here. The item below goes to the second layer, which
    // this move does not touch.
    ASSERT_EQ(Run("UIManager.instance:AddPerfabToLayer(Engine.GameObject.Find('Canvas').transform:Find('layer1').gameObject, 2)"),
              "")
        << "a layer may even be moved";
    // The position (3, 4, 5) is reset to zero, but the item stays inactive and gets no behaviour,
    // unlike a window made by CreateWindow.
    UIManager::instance()->AddPerfabToLayer(item, 1);
    EXPECT_EQ(item->transform()->parent(), Layer(1));
    EXPECT_FALSE(item->activeSelf());
    EXPECT_EQ(item->transform()->localPosition(), (engine::Vec3{0, 0, 0}));
    EXPECT_EQ(item->GetComponent<shell::UILuaBehaviour>(), nullptr);
}

TEST_F(UIManagerTest, WithoutACanvasTheManagerCannotBeMade) {
    // The canvas is removed at once, before the script asks for the manager. The failure then
    // reaches Lua as an error that names the canvas.
    engine::Engine::DestroyImmediate(canvas);
    EXPECT_NE(Run("local m = UIManager.instance").find("Canvas"), std::string::npos);
}
