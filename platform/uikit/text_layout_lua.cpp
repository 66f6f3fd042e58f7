// Script bindings of Text, the layout components, the rebuilder and their enums. Properties
// come from the reflection tables; the members here are the rest.
#include "platform/uikit/text_layout_lua.h"

#include "platform/luahost/class_binding.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/member_binding.h"
#include "platform/luahost/reflected_properties.h"
#include "platform/uikit/layout.h"
#include "platform/uikit/text.h"

namespace keel::uikit {
namespace {

using namespace luahost;

// Builds the script side of Text, the layout components and the rebuilder: small Lua functions and
// Member tables come first, and RegisterTextLayoutLua hands them to the luahost registration
// calls. Each function here takes its receiver from stack slot 1 and its arguments from slot 2 on,
// and returns how many results it leaves for Lua. The wrappers that take an axis share one check,
// so they pass on only 0 or 1. Reading lineCount goes through lines(), which lays the text out on
// demand.
int Text_get_lineCount(lua_State* L) {
    return Push(L, static_cast<int>(CheckObject<Text>(L, 1)->lines().size()));
}

constexpr Member TEXT[] = {
    BoundGet<&Text::preferredWidth>("preferredWidth"),
    BoundGet<&Text::preferredHeight>("preferredHeight"),
    KEEL_LUA_GET(Text, lineCount),
};

// group:SetPadding(left, right, top, bottom)
int VerticalLayoutGroup_SetPadding(lua_State* L) {
    auto* g = CheckObject<VerticalLayoutGroup>(L, 1);
    // The braces evaluate the checks from left to right, so slots 2 to 5 are read in the order
    // left, right, top, bottom.
    g->setPadding({Check<int>(L, 2), Check<int>(L, 3), Check<int>(L, 4), Check<int>(L, 5)});
    return 0;
}

// Axis 0 is horizontal, 1 vertical.
int CheckAxis(lua_State* L, int index) {
    int axis = Check<int>(L, index);
    // The index is the stack slot, with the receiver as 1: group:ApplyLayout(2) fails here and
    // blames argument 2.
    if (axis != 0 && axis != 1)
        throw ArgError(index, "axis must be 0 (horizontal) or 1 (vertical)");
    return axis;
}

int VerticalLayoutGroup_ComputeLayoutInput(lua_State* L) {
    CheckObject<VerticalLayoutGroup>(L, 1)->ComputeLayoutInput(CheckAxis(L, 2));
    return 0;
}
int VerticalLayoutGroup_ApplyLayout(lua_State* L) {
    CheckObject<VerticalLayoutGroup>(L, 1)->ApplyLayout(CheckAxis(L, 2));
    return 0;
}
int VerticalLayoutGroup_get_preferredHeight(lua_State* L) {
    // A property read carries no axis argument, so the vertical axis is fixed here.
    return Push(L, CheckObject<VerticalLayoutGroup>(L, 1)->LayoutPreferred(1));
}

constexpr Member GROUP[] = {
    KEEL_LUA_METHOD(VerticalLayoutGroup, SetPadding),
    KEEL_LUA_METHOD(VerticalLayoutGroup, ComputeLayoutInput),
    KEEL_LUA_METHOD(VerticalLayoutGroup, ApplyLayout),
    KEEL_LUA_GET(VerticalLayoutGroup, preferredHeight),
};

int ContentSizeFitter_ApplyLayout(lua_State* L) {
    CheckObject<ContentSizeFitter>(L, 1)->ApplyLayout(CheckAxis(L, 2));
    return 0;
}

constexpr Member FITTER[] = {KEEL_LUA_METHOD(ContentSizeFitter, ApplyLayout)};

constexpr Member REBUILDER[] = {
    BoundFunction<&LayoutRebuilder::MarkLayoutDirty>("MarkLayoutDirty"),
    BoundFunction<&LayoutRebuilder::ForceRebuild>("ForceRebuild"),
};

}  // namespace

void RegisterTextLayoutLua(lua_State* L) {
    RegisterReflectedClass<Text, MaskableGraphic>(L, "UI.Text", TEXT);
    RegisterReflectedClass<VerticalLayoutGroup, engine::Behaviour>(L, "UI.VerticalLayoutGroup",
                                                                   GROUP);
    RegisterReflectedClass<ContentSizeFitter, engine::Behaviour>(L, "UI.ContentSizeFitter", FITTER);
    RegisterFunctions(L, "UI.LayoutRebuilder", REBUILDER);
    // The numbers must follow TextAnchor's declaration order, because AnchorX and AnchorFromTop
    // compute with them: MiddleRight is 5, so 5 % 3 = 2 gives x = 1 and 5 / 3 = 1 gives 0.5 from
    // the top.
    RegisterEnum(L, "UI.TextAnchor",
                 {{"UpperLeft", 0},
                  {"UpperCenter", 1},
                  {"UpperRight", 2},
                  {"MiddleLeft", 3},
                  {"MiddleCenter", 4},
                  {"MiddleRight", 5},
                  {"LowerLeft", 6},
                  {"LowerCenter", 7},
                  {"LowerRight", 8}});
    RegisterEnum(L, "UI.FontStyle",
                 {{"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldAndItalic", 3}});
    // Overflow is 1 in both wrap enums, but 0 means Wrap here and Truncate in the vertical one.
    RegisterEnum(L, "UI.HorizontalWrapMode", {{"Wrap", 0}, {"Overflow", 1}});
    RegisterEnum(L, "UI.VerticalWrapMode", {{"Truncate", 0}, {"Overflow", 1}});
    RegisterEnum(L, "UI.FitMode", {{"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2}});
}

}  // namespace keel::uikit
