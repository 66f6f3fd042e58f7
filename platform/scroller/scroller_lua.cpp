// Lua face of the recycling list: ScrollList's operations and properties, and RowView's row.
#include "platform/scroller/scroller_lua.h"

#include "platform/luahost/luahost.h"
#include "platform/luahost/reflected_properties.h"
#include "platform/scroller/scroll_list.h"
#include "platform/scroller/scroller_components.h"
#include "platform/uikit/event_list_lua.h"

namespace keel::scroller {
namespace {

using namespace keel::luahost;

// list:Reload([factor]): factor of the scrollable length to show, 0 (the start) unless given
int ScrollList_Reload(lua_State* L) {
    // The factor is clamped to 0 to 1 by Reload itself, so 2 shows the end of the list.
    CheckObject<ScrollList>(L, 1)->Reload(Opt<float>(L, 2, 0));
    return 0;
}
// list:JumpToRow(row [, listOffset, rowOffset, includeSpacing, kind, duration])
int ScrollList_JumpToRow(lua_State* L) {
    ScrollList* list = CheckObject<ScrollList>(L, 1);
    // Passed on unchanged, so rows count from 0 in scripts too; one outside the list is clamped by
    // the C++ JumpToRow.
    const int row = Check<int>(L, 2);
    // The struct's own defaults stand in for omitted arguments, which keeps Lua and C++ calls
    // alike.
    ScrollList::Jump jump;
    jump.listOffset = Opt<float>(L, 3, jump.listOffset);
    jump.rowOffset = Opt<float>(L, 4, jump.rowOffset);
    jump.includeSpacing = Opt<bool>(L, 5, jump.includeSpacing);
    // Left out, the kind is 0, Immediate, and a duration given without a kind has no effect.
    const int kind = Opt<int>(L, 6, 0);
    // The upper bound relies on EaseInOut staying the last enumerator. Unchecked, a larger number
    // would be cast and then animate as EaseInOut.
    if (kind < 0 || kind > static_cast<int>(ScrollList::JumpKind::EaseInOut))
        luaL_argerror(L, 6, "not a UI.ScrollList.JumpKind");
    jump.kind = static_cast<ScrollList::JumpKind>(kind);
    jump.duration = Opt<float>(L, 7, jump.duration);
    list->JumpToRow(row, jump);
    return 0;
}

// scrollPosition has both a getter and a setter entry under one name; the other values have only a
// getter. RowStart throws for a row outside the list, whereas RowViewAt gives nullptr.
constexpr Member SCROLL_LIST[] = {
    KEEL_LUA_METHOD(ScrollList, Reload),
    KEEL_LUA_METHOD(ScrollList, JumpToRow),
    BoundGet<&ScrollList::scrollPosition>("scrollPosition"),
    BoundSet<&ScrollList::setScrollPosition>("scrollPosition"),
    BoundGet<&ScrollList::maxScrollPosition>("maxScrollPosition"),
    BoundGet<&ScrollList::contentLength>("contentLength"),
    BoundGet<&ScrollList::viewLength>("viewLength"),
    BoundGet<&ScrollList::rowCount>("rowCount"),
    BoundGet<&ScrollList::shownRowCount>("shownRowCount"),
    BoundGet<&ScrollList::rowViewsCreated>("rowViewsCreated"),
    BoundGet<&ScrollList::idleRowViews>("idleRowViews"),
    BoundMethod<&ScrollList::RowStart>("RowStart"),
    BoundMethod<&ScrollList::RowViewAt>("RowViewAt"),
    uikit::EventsGet<&ScrollList::onScrolled>("onScrolled"),
};

constexpr Member ROW_VIEW[] = {BoundGet<&RowView::row>("row")};

}  // namespace

void RegisterScrollerLua(lua_State* L) {
    RegisterScrollerComponents();
    RegisterReflectedClass<RowView, uikit::BaseBehaviour>(L, "UI.RowView", ROW_VIEW);
    RegisterReflectedClass<ScrollList, uikit::BaseBehaviour>(L, "UI.ScrollList", SCROLL_LIST);
    // These numbers must match the C++ enumerators and the axis values in ScrollList::Reflect.
    RegisterEnum(L, "UI.ScrollList.Axis", {{"Vertical", 0}, {"Horizontal", 1}});
    // ScrollList_JumpToRow casts the number straight to JumpKind, so the order here must follow
    // the enum.
    RegisterEnum(L, "UI.ScrollList.JumpKind",
                 {{"Immediate", 0}, {"Linear", 1}, {"EaseOut", 2}, {"EaseInOut", 3}});
}

}  // namespace keel::scroller
