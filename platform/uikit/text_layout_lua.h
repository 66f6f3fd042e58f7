#pragma once
// RegisterTextLayoutLua(L): makes Text, the layout components and their enums visible to
// scripts: UI.Text, UI.VerticalLayoutGroup, UI.ContentSizeFitter, UI.LayoutRebuilder,
// UI.TextAnchor, UI.FontStyle, UI.HorizontalWrapMode, UI.VerticalWrapMode, UI.FitMode.
//
//   RegisterTextLayoutLua(L);   -- Lua: label.text = "确定"; UI.LayoutRebuilder.ForceRebuild(rt)
//
// Called by RegisterUikitLua after UI.MaskableGraphic is registered. Main thread, once per state.

struct lua_State;

namespace keel::uikit {

void RegisterTextLayoutLua(lua_State* L);

}  // namespace keel::uikit
