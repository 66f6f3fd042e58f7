// Lua face of the skeletal runtime: the two skeleton components with their reflected fields,
// Initialize and the data asset, and the data asset class.
#include "platform/skeleton/skeleton_lua.h"

#include "platform/luahost/luahost.h"
#include "platform/luahost/reflected_properties.h"
#include "platform/skeleton/skeleton_components.h"
#include "platform/skeleton/ui_skeleton.h"
#include "platform/skeleton/world_skeleton.h"

namespace keel::skeleton {
namespace {

using namespace keel::luahost;

// s:Initialize(overwrite) -> whether the skeleton was built
int UiSkeleton_Initialize(lua_State* L) {
    // The colon call puts s at index 1, so overwrite is argument 2 and counts as false when left
    // out.
    lua_pushboolean(L, CheckObject<UiSkeleton>(L, 1)->Initialize(Opt<bool>(L, 2, false)));
    return 1;
}
int WorldSkeleton_Initialize(lua_State* L) {
    // Takes one more optional flag than the UI version, at index 3; both are false when left out.
    lua_pushboolean(L, CheckObject<WorldSkeleton>(L, 1)->Initialize(Opt<bool>(L, 2, false),
                                                                    Opt<bool>(L, 3, false)));
    return 1;
}
// s.skeletonDataAsset (read, write: an Engine.SkeletonDataAsset or nil)
template <class C>
int GetData(lua_State* L) {
    // The template argument decides which component type argument 1 is checked against, so both
    // components share this body.
    PushObject(L, CheckObject<C>(L, 1)->skeletonDataAsset());
    return 1;
}
template <class C>
int SetData(lua_State* L) {
    // nil is sorted out before the type check, so a script can clear the asset by assigning nil.
    CheckObject<C>(L, 1)->setSkeletonDataAsset(
        lua_isnil(L, 2) ? nullptr : CheckObject<engine::SkeletonDataAsset>(L, 2));
    return 0;
}
// These four give the templates plain names made of class, get or set, and field, matching the
// class and field named in the table entries below.
int UiSkeleton_get_skeletonDataAsset(lua_State* L) { return GetData<UiSkeleton>(L); }
int UiSkeleton_set_skeletonDataAsset(lua_State* L) { return SetData<UiSkeleton>(L); }
int WorldSkeleton_get_skeletonDataAsset(lua_State* L) { return GetData<WorldSkeleton>(L); }
int WorldSkeleton_set_skeletonDataAsset(lua_State* L) { return SetData<WorldSkeleton>(L); }

// Members scripts see on the UI component beside its reflected fields. BoundMethod and BoundGet
// take a C++ member directly, so Clear and valid need no handwritten function.
constexpr Member UI_SKELETON[] = {
    KEEL_LUA_METHOD(UiSkeleton, Initialize),
    KEEL_LUA_GET(UiSkeleton, skeletonDataAsset),
    KEEL_LUA_SET(UiSkeleton, skeletonDataAsset),
    BoundMethod<&UiSkeleton::Clear>("Clear"),
    BoundGet<&UiSkeleton::valid>("valid"),
};

// The world component exposes no Clear here, unlike the UI table.
constexpr Member WORLD_SKELETON[] = {
    KEEL_LUA_METHOD(WorldSkeleton, Initialize),
    KEEL_LUA_GET(WorldSkeleton, skeletonDataAsset),
    KEEL_LUA_SET(WorldSkeleton, skeletonDataAsset),
    BoundGet<&WorldSkeleton::valid>("valid"),
};

}  // namespace

void RegisterSkeletonLua(lua_State* L) {
    // Done here as well, so one call sets up both the component registry and the Lua classes.
    RegisterSkeletonComponents();
    RegisterClass<engine::SkeletonDataAsset, engine::Asset>(L, "Engine.SkeletonDataAsset", {});
    RegisterReflectedClass<UiSkeleton, uikit::MaskableGraphic>(L, "UI.UiSkeleton", UI_SKELETON);
    RegisterReflectedClass<WorldSkeleton, engine::ScriptComponent>(L, "Engine.WorldSkeleton",
                                                                   WORLD_SKELETON);
}

}  // namespace keel::skeleton
