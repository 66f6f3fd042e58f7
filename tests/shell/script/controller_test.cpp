// The grid list from Lua: rows of cells filled through the script's function, row names, the
// partial last row, in-place reloads, the jump to row 1000 - index, recycled rows filled again,
// and the errors for missing parts.
#include "shell/script/controller.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/luahost/engine_types.h"
#include "platform/scroller/scroller_lua.h"
#include "platform/tween/tween_lua.h"
#include "platform/uikit/uikit_lua.h"
#include "shell/script/controller_lua.h"
#include "shell/script/game_object_util_lua.h"
#include "tests/platform/luahost/lua_scripting.h"
#include "tests/platform/uikit/controls_fixture.h"

namespace keel::testing {
namespace {

using scroller::ScrollList;
using shell::CellView;
using shell::Controller;
using shell::RowCellView;

// A window "Win" holding "Grid": a 200x200 scroll view with a recycling list and a Controller
// of 3 cells a row, 50 units high, made from the inactive row template "Row" (cells "Cell<i>"
// each with the container "Box"). The Lua global `fill` records every fill call in `filled`
// as "<row name>:<cell>:<item>".
class ControllerLua : public ControlsTest, public LuaScripting {
protected:
    ControllerLua() {
        luahost::RegisterEngineTypes(lua.L());
        tween::RegisterTweenLua(lua.L());
        uikit::RegisterUikitLua(lua.L());
        scroller::RegisterScrollerLua(lua.L());
        shell::RegisterController(lua.L());
        shell::RegisterGameObjectUtil(lua.L());

        win = Box("Win", root, {0, 0, 400, 400});
        auto* view = VerticalScrollView("Grid", win, {100, 100, 200, 200});
        content = view->content.Get();
        list = view->gameObject()->AddComponent<ScrollList>();

        GameObject* row = Box("Row", view->gameObject(), {0, 0, 200, 50});
        rowTemplate = row->AddComponent<CellView>();
        for (int i = 0; i < 3; ++i) {
            GameObject* cell = Box("Cell" + std::to_string(i), row, {i * 60.0f, 0, 60, 50});
            auto* rc = cell->AddComponent<RowCellView>();
            rc->container = Box("Box", cell, {0, 0, 60, 50});
            rowTemplate->rowCellViews.emplace_back(rc);
        }
        row->SetActive(false);

        controller = view->gameObject()->AddComponent<Controller>();
        controller->scroller = list;
        controller->cellViewPrefab = rowTemplate;
        controller->numberOfCellsPerRow = 3;
        controller->cellViewSize = 50;
        Frame();  // Start: the controller becomes the list's source

        Global("win", win);
        RunLua(R"(
            filled = {}
            function fill(container, item)
                local cell = container.transform.parent
                filled[#filled + 1] = cell.parent.gameObject.name .. ":" .. cell.gameObject.name
                    .. ":" .. tostring(item)
            end
            grid = GameObjectUtil.GetGridController(win, "Grid")
        )");
    }
    std::string Filled() {
        return Eval<std::string>("table.concat(filled, ' ')");
    }
    // Whether each cell container of the row view is shown ("110" ...).
    static std::string Shown(const CellView* row) {
        std::string s;
        for (const auto& cell : row->rowCellViews) s += cell->container->activeSelf() ? '1' : '0';
        return s;
    }
    CellView* RowAt(int r) const { return static_cast<CellView*>(list->RowViewAt(r)); }

    GameObject* win;
    RectTransform* content;
    ScrollList* list;
    CellView* rowTemplate;
    Controller* controller;
};

TEST_F(ControllerLua, SevenItemsInRowsOfThreeMakeThreeRowsTheLastShowingOne) {
    ASSERT_TRUE(Eval<bool>("grid ~= nil"));
    RunLua(R"(grid:ReloadData({"a", "b", "c", "d", "e", "f", "g"}, fill))");
    EXPECT_EQ(Eval<int>("grid:GetNumberOfCells(nil)"), 3);
    EXPECT_FLOAT_EQ(Eval<float>("grid:GetCellViewSize(nil, 2)"), 50);
    EXPECT_EQ(Filled(),
              "Cell 0 to 2:Cell0:a Cell 0 to 2:Cell1:b Cell 0 to 2:Cell2:c "
              "Cell 3 to 5:Cell0:d Cell 3 to 5:Cell1:e Cell 3 to 5:Cell2:f "
              "Cell 6 to 8:Cell0:g");
    ASSERT_NE(RowAt(2), nullptr);
    EXPECT_EQ(Shown(RowAt(0)), "111");
    EXPECT_EQ(Shown(RowAt(2)), "100");
    EXPECT_EQ(RowAt(1)->gameObject()->name(), "Cell 3 to 5");

    // Fields from the layout are script properties; tables arrive as the same tables.
    EXPECT_EQ(Eval<int>("grid.numberOfCellsPerRow"), 3);
    EXPECT_TRUE(Eval<bool>("grid.cellViewPrefab.rowCellViews[2].container.name == 'Box'"));
    RunLua(R"(
        local items = {{id = 1}, {id = 2}}
        same = true
        grid:ReloadData(items, function(container, item)
            same = same and (item == items[1] or item == items[2])
        end)
    )");
    EXPECT_TRUE(Eval<bool>("same"));
    EXPECT_EQ(Shown(RowAt(0)), "110");
}

TEST_F(ControllerLua, ReloadDataExEndsWithExactlyTheNewItemsInOrder) {
    RunLua(R"(grid:ReloadDataEx({"x", "y"}, fill))");
    RunLua(R"(filled = {} grid:ReloadDataEx({"p", "q", "r", "s", "t"}, fill))");
    EXPECT_EQ(Filled(),
              "Cell 0 to 2:Cell0:p Cell 0 to 2:Cell1:q Cell 0 to 2:Cell2:r "
              "Cell 3 to 5:Cell0:s Cell 3 to 5:Cell1:t");
    ASSERT_EQ(controller->_data.size(), 5u);
    RunLua(R"(filled = {} grid:ReloadDataEx({"z"}, fill))");
    EXPECT_EQ(Filled(), "Cell 0 to 2:Cell0:z");
    EXPECT_EQ(controller->_data.size(), 1u);
    EXPECT_EQ(list->rowCount(), 1);
    EXPECT_EQ(Shown(RowAt(0)), "100");
}

TEST_F(ControllerLua, JumpToDataIndexGoesToRowThousandLessTheIndexAndFillsRecycledRows) {
    RunLua(R"(
        local items = {}
        for i = 0, 59 do items[#items + 1] = i end
        grid:ReloadData(items, fill)
        filled = {}
        grid:JumpToDataIndex(990)
    )");
    EXPECT_TRUE(Logged(" jump and index is 990"));
    EXPECT_FLOAT_EQ(list->scrollPosition(), 500);  // row 10 at the top
    ASSERT_NE(RowAt(10), nullptr);
    EXPECT_EQ(RowAt(10)->gameObject()->name(), "Cell 30 to 32");
    EXPECT_EQ(list->RowViewAt(9), nullptr);
    EXPECT_EQ(Filled().rfind("Cell 30 to 32:Cell0:30 Cell 30 to 32:Cell1:31", 0), 0u);
    EXPECT_EQ(list->rowViewsCreated(), 4) << "the four rows of the start were recycled";
}

TEST_F(ControllerLua, MissingPartsAndScriptErrorsAreRaisedToTheCaller) {
    // pcall's message of one reload, after setup changed the grid.
    auto reloadError = [&](const std::string& items) {
        RunLua("ok, err = pcall(function() grid:ReloadData(" + items + ", fill) end)");
        return Eval<bool>("ok") ? std::string("no error") : Eval<std::string>("tostring(err)");
    };
    EXPECT_NE(reloadError(R"({"a"})").find("no error"), std::string::npos);

    RunLua(R"(
        ok, err = pcall(function() grid:ReloadData({"a"}, function() error("bad cell") end) end)
    )");
    EXPECT_FALSE(Eval<bool>("ok"));
    EXPECT_NE(Eval<std::string>("err").find("bad cell"), std::string::npos);
    EXPECT_TRUE(LoggedContaining("bad cell"));

    controller->numberOfCellsPerRow = 4;  // the template has three cells
    EXPECT_NE(reloadError(R"({"a"})").find("fewer than numberOfCellsPerRow 4"), std::string::npos);
    controller->numberOfCellsPerRow = 0;
    EXPECT_NE(reloadError(R"({"a"})").find("must be positive"), std::string::npos);
    controller->numberOfCellsPerRow = 3;
    // The template and the rows already made from it lose the second cell's container.
    for (const auto& c : content->gameObject()->children())
        if (auto* row = c->GetComponent<CellView>()) row->rowCellViews[1]->container.Reset();
    rowTemplate->rowCellViews[1]->container.Reset();
    EXPECT_NE(reloadError(R"({"a"})").find("cell 1 of the row template 'Row' has no container"),
              std::string::npos);
    controller->cellViewPrefab.Reset();
    EXPECT_NE(reloadError(R"({"a"})").find("has no cellViewPrefab"), std::string::npos);
    controller->scroller.Reset();
    EXPECT_NE(reloadError(R"({"a"})").find("has no scroller"), std::string::npos);
    RunLua("ok, err = pcall(function() grid:JumpToDataIndex(1) end)");
    EXPECT_NE(Eval<std::string>("err").find("has no scroller"), std::string::npos);

    EXPECT_TRUE(Eval<bool>("GameObjectUtil.GetGridController(win, 'Nowhere') == nil"));
    EXPECT_TRUE(Eval<bool>("GameObjectUtil.GetGridController(win, '') == nil"));
    EXPECT_TRUE(Eval<bool>("GameObjectUtil.GetGridController(nil, 'Grid') == nil"));
}

}  // namespace
}  // namespace keel::testing
