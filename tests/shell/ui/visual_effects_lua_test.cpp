// The visual effect components from Lua: fields as properties and the operations scripts call.
#include "shell/ui/visual_effects_lua.h"

#include <gtest/gtest.h>

#include "platform/engine/drawers.h"
#include "platform/luahost/engine_types.h"
#include "platform/luahost/luahost.h"
#include "platform/uikit/mask.h"
#include "platform/uikit/text.h"
#include "platform/uikit/uikit_lua.h"
#include "shell/ui/click_effect.h"
#include "shell/ui/gradient_text.h"
#include "shell/ui/ugui_particle_mask.h"
#include "shell/ui/under_line.h"
#include "tests/shell/ui/ui_fixture.h"

namespace keel::testing {
namespace {

class VisualEffectsLua : public UiTest {
protected:
    VisualEffectsLua() {
        luahost::RegisterEngineTypes(lua.L());
        uikit::RegisterUikitLua(lua.L());
        shell::RegisterVisualEffectsLua(lua.L());
    }
    template <class T>
    void Global(const char* name, T* object) {
        luahost::PushObject(lua.L(), object);
        lua_setglobal(lua.L(), name);
    }
    std::string Eval(const std::string& expression) {
        lua.DoString("__result = tostring(" + expression + ")", "test");
        lua_getglobal(lua.L(), "__result");
        std::string v = lua_tostring(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return v;
    }

    luahost::LuaState lua;
};

TEST_F(VisualEffectsLua, ScriptsSetTheFieldsAndCallTheOperations) {
    engine::GameObject* link = AddUi("Link", {400, 300}, {300, 40});
    link->AddComponent<uikit::Text>()->setText("_____");
    link->GetComponent<uikit::Text>()->setFontSize(10);
    auto* row = AddUi("Row", {400, 280}, {300, 20})->AddComponent<uikit::Text>();
    row->setFontSize(20);
    auto* gradient = link->AddComponent<shell::GradientText>();
    auto* underline = link->AddComponent<shell::UnderLine>();
    auto* clicks = link->AddComponent<shell::ClickEffect>();
    Global("gradient", gradient);
    Global("underline", underline);
    Global("clicks", clicks);
    Global("row", row);
    lua.DoString(R"(
        gradient.topColor = {r = 1, g = 0, b = 0, a = 1}
        underline.URL_UderLine = row
        underline:SetURLUnderLine(0)
        p = clicks:ScreenToUICoordinate({x = 12, y = 34})
    )",
                 "test");
    EXPECT_EQ(gradient->topColor, (shell::Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(row->text(), "__");
    EXPECT_EQ(Eval("p.x .. ',' .. p.y"), "12,34");
    EXPECT_EQ(Eval("underline.Type"), "0");

    engine::GameObject* clip = AddUi("Clip", {400, 300}, {100, 100});
    clip->AddComponent<uikit::RectClip>();
    engine::GameObject* fx = AddUi("Fx", {0, 0}, {1, 1}, clip);
    engine::Material glow("glow", "Fx/Clip", nlohmann::json::object());
    fx->AddComponent<engine::ParticleDrawer>()->setCommonMaterial(&glow);
    Global("mask", fx->AddComponent<shell::UGUIParticleMask>());
    lua.DoString("mask:Init(false)", "test");
    EXPECT_EQ(glow.GetFloat("_UseClipRect"), 1);
    EXPECT_EQ(Eval("mask.hadGetted"), "true");
    EXPECT_EQ(Eval("mask.isInstanceMat"), "false");
}

}  // namespace
}  // namespace keel::testing
