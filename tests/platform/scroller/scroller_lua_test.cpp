// The recycling list from Lua: reloads, jumps with their optional arguments and kinds, the
// scroll position, the rows in view and the scroll event.
#include "platform/scroller/scroller_lua.h"

#include <gtest/gtest.h>

#include "platform/luahost/engine_types.h"
#include "platform/uikit/uikit_lua.h"
#include "tests/platform/luahost/lua_scripting.h"
#include "tests/platform/scroller/scroll_list_fixture.h"

namespace keel::testing {
namespace {

// Joins the list fixture with a Lua state. ScrollListTest is the first base, so the view, the list
// and its source already exist when this constructor hands the list to Lua.
class ScrollListLua : public ScrollListTest, public LuaScripting {
protected:
    ScrollListLua() {
        luahost::RegisterEngineTypes(lua.L());
        uikit::RegisterUikitLua(lua.L());
        scroller::RegisterScrollerLua(lua.L());
        Global("list", list);
    }
};

TEST_F(ScrollListLua, ScriptsReloadJumpAndFollowTheScroll) {
    RunLua(R"(
        scrolled = -1
        list.onScrolled:AddListener(function(p) scrolled = p end)
        list.spacing = 0
        list:Reload(1)
    )");
    // With spacing 0 the content is 5 + 100 * 50 + 5 = 5010 long, and factor 1 scrolls to its end:
    // 5010 - 200 = 4810.
    EXPECT_FLOAT_EQ(Eval<float>("list.scrollPosition"), 5 + 100 * 50 + 5 - 200);
    EXPECT_EQ(Eval<int>("list.rowCount"), 100);
    RunLua("list:JumpToRow(10, 0.5, 0, false)");
    // Row 10 starts at 5 + 10 * 50 = 505, and list offset 0.5 puts that edge 100 units into the
    // viewport, hence 405. Row 0 is then out of view, so Lua sees nil.
    EXPECT_FLOAT_EQ(Eval<float>("list.scrollPosition"), 5 + 500 - 100);
    EXPECT_EQ(Eval<int>("list:RowViewAt(10).row"), 10);
    EXPECT_TRUE(Eval<bool>("list:RowViewAt(0) == nil"));
    Frame();
    EXPECT_FLOAT_EQ(Eval<float>("scrolled"), 405);

    RunLua("list:JumpToRow(20, 0, 0, false, UI.ScrollList.JumpKind.EaseInOut, 0.2)");
    Frames(15);
    EXPECT_FLOAT_EQ(Eval<float>("list.scrollPosition"), 1005);
    EXPECT_FLOAT_EQ(Eval<float>("scrolled"), 1005);
    EXPECT_THROW(RunLua("list:JumpToRow(1, 0, 0, true, 9)"), luahost::LuaError);
    // A 200-unit window overlaps at most five 50-unit rows.
    EXPECT_LE(Eval<int>("list.rowViewsCreated"), 5);
}

}  // namespace
}  // namespace keel::testing
