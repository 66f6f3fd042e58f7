#pragma once
// RegisterSkeletonLua(L): makes the skeletal runtime visible to scripts: UI.UiSkeleton,
// Engine.WorldSkeleton and Engine.SkeletonDataAsset.
//
//   RegisterSkeletonLua(lua.L());  -- then: go:GetComponent("UiSkeleton"):Initialize(true)
//
// Call after RegisterUikitLua (UI.UiSkeleton builds on UI.MaskableGraphic). Main thread, once
// per state.

struct lua_State;

namespace keel::skeleton {

void RegisterSkeletonLua(lua_State* L);

}  // namespace keel::skeleton
