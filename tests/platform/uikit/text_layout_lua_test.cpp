// Text and the layout types from Lua: reflected properties, enums, the layout calls and the
// rebuilder's functions.
#include "platform/uikit/text_layout_lua.h"

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/engine_types.h"
#include "platform/uikit/layout.h"
#include "platform/uikit/text.h"
#include "platform/uikit/uikit_lua.h"
#include "tests/platform/luahost/lua_fixture.h"

namespace keel::testing {
namespace {

using namespace keel::engine;
using namespace keel::uikit;

// Runs Lua snippets against live UI objects and checks the effect from both sides, through C++
// getters and through values read back in Lua. The constructor registers the types, builds a list
// holding one text, and publishes the same objects as Lua globals. Settings made by the first
// script stay in force for the later layout calls.
class TextLayoutLuaTest : public LuaTest {
protected:
    TextLayoutLuaTest() {
        luahost::RegisterEngineTypes(L());
        RegisterUikitLua(L());
        content = GameObject::Create("Content", GameObject::TransformKind::Rect);
        // With the pivot at the top left, a change of height moves only the bottom edge.
        Rt(content)->setPivot({0, 1});
        Rt(content)->setSizeDelta({300, 10});
        list = content->AddComponent<VerticalLayoutGroup>();
        fitter = content->AddComponent<ContentSizeFitter>();
        GameObject* item = GameObject::Create("Item", GameObject::TransformKind::Rect);
        item->transform()->SetParent(content->transform(), false);
        label = item->AddComponent<Text>();
        Set("list", list);
        Set("fitter", fitter);
        Set("label", label);
        Set("content", Rt(content));
    }
    static RectTransform* Rt(GameObject* go) {
        // The cast is unchecked and holds because both objects are created with a Rect transform.
        return static_cast<RectTransform*>(go->transform());
    }
    template <class T>
    void Set(const char* name, T* object) {
        luahost::PushObject(L(), object);
        // This pops the value just pushed, so the Lua stack ends as it began.
        lua_setglobal(L(), name);
    }

    GameObject* content;
    VerticalLayoutGroup* list;
    ContentSizeFitter* fitter;
    Text* label;
};

TEST_F(TextLayoutLuaTest, ScriptsSetTextsAndLayOutLists) {
    Run(R"(
        label.text = "开始游戏"
        label.fontSize = 32
        label.alignment = UI.TextAnchor.MiddleCenter
        label.fontStyle = UI.FontStyle.Bold
        list:SetPadding(4, 4, 10, 6)
        list.spacing = 2
        list.childForceExpandHeight = false
        fitter.verticalFit = UI.FitMode.PreferredSize
    )");
    EXPECT_EQ(label->text(), "开始游戏");
    EXPECT_EQ(label->alignment(), TextAnchor::MiddleCenter);
    EXPECT_EQ(label->fontStyle(), FontStyle::Bold);
    EXPECT_EQ(list->padding(), (RectOffset{4, 4, 10, 6}));
    EXPECT_FLOAT_EQ(Eval<float>("label.preferredWidth"), 4 * 32);  // four CJK characters

    Run("UI.LayoutRebuilder.ForceRebuild(content)");
    // Ten above, one line, and six below. The spacing of 2 adds nothing because the list has a
    // single child.
    EXPECT_FLOAT_EQ(Rt(content)->rect().height, 10 + label->preferredHeight() + 6);
    EXPECT_EQ(Eval<int>("label.lineCount"), 1);

    // The vertical pass alone, as a scroll-to-end helper runs it.
    Run(R"(
        label.text = "开始\n游戏"
        list:ComputeLayoutInput(1)
        fitter:ApplyLayout(1)
    )");
    // The text now has two lines. The list must compute its input first, since the fitter sizes
    // the content from the list's preferred height; the other way round, the one-line height would
    // remain.
    EXPECT_FLOAT_EQ(Rt(content)->rect().height, 10 + label->preferredHeight() + 6);
    EXPECT_FLOAT_EQ(Eval<float>("list.preferredHeight"), Rt(content)->rect().height);
    // Only axes 0 and 1 exist, so 2 raises a Lua error that tells the script which values are
    // allowed.
    EXPECT_NE(ErrorOf("list:ApplyLayout(2)").find("axis must be 0 (horizontal) or 1 (vertical)"),
              std::string::npos);
}

}  // namespace
}  // namespace keel::testing
