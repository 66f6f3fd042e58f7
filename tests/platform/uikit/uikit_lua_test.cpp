// The UI types from Lua: reflected and bound properties, enums, the camera and screen, and the
// event system's statics.
#include "platform/uikit/uikit_lua.h"

#include <gtest/gtest.h>

#include "platform/luahost/engine_types.h"
#include "platform/luahost/luahost.h"
#include "platform/uikit/mesh_graphic.h"
#include "platform/uikit/outline.h"
#include "tests/platform/luahost/lua_scripting.h"
#include "tests/platform/uikit/uikit_fixture.h"

namespace keel::testing {
namespace {

// Joins the UI fixture with a Lua state so that both sides can look at the same objects. Tests
// create components in C++, publish them as globals, then either run a script and check the C++
// getters or evaluate a Lua expression and compare its result. Bases are built in the order
// listed, so the engine and canvas exist before the scripting side and outlive it.
class UikitLua : public UiTest, public LuaScripting {
protected:
    UikitLua() {
        // The scripts use both Engine.* and UI.* names, so both registrations have to be done
        // before the first script runs.
        luahost::RegisterEngineTypes(lua.L());
        RegisterUikitLua(lua.L());
    }
};

TEST_F(UikitLua, ScriptsConfigureGraphicsAndReadTheCanvas) {
    auto* img = BoxGraphic<Image>("img", root, {0, 0, 100, 50});
    auto* outline = img->gameObject()->AddComponent<Outline>();
    Global("img", img);
    Global("outline", outline);
    Global("canvas", canvas);
    // Colours and vectors cross over as plain tables with named fields, enums as values from the
    // UI tables.
    lua.DoString(R"(
        img.type = UI.ImageType.Filled
        img.fillMethod = UI.FillMethod.Horizontal
        img.fillAmount = 1.5
        img.color = {r = 1, g = 0, b = 0, a = 0.5}
        img.raycastTarget = false
        outline.effectDistance = {x = 3, y = -3}
        canvas.sortingOrder = 4
    )", "test");
    EXPECT_EQ(img->type(), ImageType::Filled);
    EXPECT_EQ(img->fillMethod(), FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(img->fillAmount(), 1);  // clamped through the setter
    EXPECT_EQ(img->color(), (Color{1, 0, 0, 0.5f}));
    EXPECT_FALSE(img->raycastTarget);
    EXPECT_EQ(outline->effectDistance(), (Vec2{3, -3}));
    EXPECT_EQ(canvas->sortingOrder, 4);
    // The canvas reached through the image and the one published as a global are the same C++
    // object, so Lua has to find them equal.
    EXPECT_TRUE(Eval<bool>("img.canvas == canvas and canvas.isRootCanvas"));
    EXPECT_FLOAT_EQ(Eval<float>("canvas.scaleFactor"), 1);
    EXPECT_FLOAT_EQ(Eval<float>("img.rectTransform.sizeDelta.x"), 100);
    EXPECT_EQ(Eval<int>("Engine.Screen.width"), 1280);
    // A null pointer has to arrive as nil, not as an object wrapping null, or scripts couldn't
    // test for it.
    img->setSprite(nullptr);
    EXPECT_TRUE(Eval<bool>("img.sprite == nil"));
}

TEST_F(UikitLua, ScriptsHandAMeshToAMeshGraphic) {
    auto* g = BoxGraphic<MeshGraphic>("mesh", root, {0, 0, 100, 100});
    g->setColor({0, 1, 0, 1});
    Global("g", g);
    // Indices count from 0 as in C++, though Lua lists start at 1. With three points, index 7 is
    // out of range and its whole triangle is dropped: six indices go in, three come out.
    lua.DoString(R"(
        g:SetMesh({{x = 0, y = 0, z = 0}, {x = 0, y = 10, z = 0}, {x = 10, y = 10, z = 0}},
                  {{x = 0, y = 0}, {x = 0, y = 1}},
                  {0, 1, 2, 2, 1, 7})     -- the second face names a missing vertex
    )", "test");
    const VertexMesh& m = g->mesh();
    ASSERT_EQ(m.vertices.size(), 3u);
    EXPECT_EQ(m.vertices[2].position, (Vec3{10, 10, 0}));
    EXPECT_EQ(m.vertices[1].uv, (Vec2{0, 1}));
    EXPECT_EQ(m.vertices[2].uv, (Vec2{0, 0}));  // no uv given: (0, 0)
    // The script passes no colours, so the vertices take the graphic's own.
    EXPECT_EQ(m.vertices[0].color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(UikitLua, CameraAndEventSystemStatics) {
    GameObject::Create("Main Camera")->AddComponent<Camera>();
    EXPECT_FLOAT_EQ(Eval<float>("Engine.Camera.main.orthographicSize"), 5);
    // World x = 0 is straight ahead of the camera, so it lands in the middle of the 1280-pixel
    // screen.
    EXPECT_FLOAT_EQ(Eval<float>("Engine.Camera.main:WorldToScreenPoint({x = 0, y = 0, z = 1}).x"),
                    640);
    auto* target = BoxGraphic("target", root, {0, 0, 100, 100});
    // The box covers (0, 0) to (100, 100) at scale 1, so (10, 10) hits it; [1] is the first result
    // in Lua.
    EXPECT_EQ(Eval<std::string>("UI.EventSystem.RaycastAll({x = 10, y = 10})[1].name"), "target");
    Global("target", target->gameObject());
    // Setting a field on UI.EventSystem itself has to reach the current instance, which C++ reads
    // back below.
    lua.DoString("UI.EventSystem.Select(target); UI.EventSystem.pixelDragThreshold = 4", "test");
    EXPECT_EQ(EventSystem::current()->selectedObject(), target->gameObject());
    EXPECT_EQ(EventSystem::current()->pixelDragThreshold, 4);
}

}  // namespace
}  // namespace keel::testing
