// GameObjectUtil from Lua. A start object that is nil or destroyed counts as absent; a nil path
// or name as empty.
#include "shell/script/game_object_util_lua.h"

#include "platform/luahost/luahost.h"
#include "shell/script/game_object_util.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;
using engine::GameObject;
using engine::RectTransform;
using engine::Transform;

std::string OptText(lua_State* L, int index) { return Opt<std::string>(L, index, ""); }

// GameObjectUtil.GetChild(gObj | tran, path) -> scene object
int GetChildOfObject(lua_State* L) {
    return Push(L, GameObjectUtil::GetChild(ToObject<GameObject>(L, 1), OptText(L, 2)));
}
int GetChildOfTransform(lua_State* L) {
    return Push(L, GameObjectUtil::GetChild(ToObject<Transform>(L, 1), OptText(L, 2)));
}
constexpr Overload GameObjectUtil_GetChild_OVERLOADS[] = {
    {"Engine.GameObject?, string?", &GetChildOfObject},
    {"Engine.Transform, string?", &GetChildOfTransform},
};
// GameObjectUtil.GetTranChild(tran, path) -> transform
int GameObjectUtil_GetTranChild(lua_State* L) {
    return Push(L, GameObjectUtil::GetTranChild(ToObject<Transform>(L, 1), OptText(L, 2)));
}
// GameObjectUtil.GetChildRecursively(gObj, objName) -> scene object
int GameObjectUtil_GetChildRecursively(lua_State* L) {
    return Push(L, GameObjectUtil::GetChildRecursively(ToObject<GameObject>(L, 1), OptText(L, 2)));
}
// GameObjectUtil.GetTranChilds(tran, name) -> array of transforms (nil for an absent start)
int GameObjectUtil_GetTranChilds(lua_State* L) {
    Transform* tran = ToObject<Transform>(L, 1);
    if (!tran) return Push(L, nullptr);
    return Push(L, GameObjectUtil::GetTranChilds(tran, OptText(L, 2)));
}
// GameObjectUtil.RemoveAllChildByName(obj, name), RemoveAllChildButName(obj, name)
int GameObjectUtil_RemoveAllChildByName(lua_State* L) {
    GameObjectUtil::RemoveAllChildByName(ToObject<GameObject>(L, 1), OptText(L, 2));
    return 0;
}
int GameObjectUtil_RemoveAllChildButName(lua_State* L) {
    GameObjectUtil::RemoveAllChildButName(ToObject<GameObject>(L, 1), OptText(L, 2));
    return 0;
}
// GameObjectUtil.Destroy(obj) at the end of the frame; Destroy(obj, time) does nothing
int DestroyAtFrameEnd(lua_State* L) {
    GameObjectUtil::Destroy(ToObject<engine::Object>(L, 1));
    return 0;
}
int DestroyAfter(lua_State* L) {
    GameObjectUtil::Destroy(ToObject<GameObject>(L, 1), Check<float>(L, 2));
    return 0;
}
constexpr Overload GameObjectUtil_Destroy_OVERLOADS[] = {
    {"Engine.GameObject?, number", &DestroyAfter},
    {"any", &DestroyAtFrameEnd},
};
// GameObjectUtil.DestroyImmediate(obj)
int GameObjectUtil_DestroyImmediate(lua_State* L) {
    GameObjectUtil::DestroyImmediate(ToObject<GameObject>(L, 1));
    return 0;
}
// GameObjectUtil.SetLayerRecursively(gObj | tran, layer)
int SetLayerOfObject(lua_State* L) {
    GameObjectUtil::SetLayerRecursively(ToObject<GameObject>(L, 1), Check<int>(L, 2));
    return 0;
}
int SetLayerOfTransform(lua_State* L) {
    GameObjectUtil::SetLayerRecursively(ToObject<Transform>(L, 1), Check<int>(L, 2));
    return 0;
}
constexpr Overload GameObjectUtil_SetLayerRecursively_OVERLOADS[] = {
    {"Engine.GameObject?, number", &SetLayerOfObject},
    {"Engine.Transform, number", &SetLayerOfTransform},
};

constexpr Member MEMBERS[] = {
    KEEL_LUA_FUNCTION_OVERLOADS(GameObjectUtil, GetChild),
    KEEL_LUA_FUNCTION(GameObjectUtil, GetTranChild),
    KEEL_LUA_FUNCTION(GameObjectUtil, GetChildRecursively),
    KEEL_LUA_FUNCTION(GameObjectUtil, GetTranChilds),
    KEEL_LUA_FUNCTION(GameObjectUtil, RemoveAllChildByName),
    KEEL_LUA_FUNCTION(GameObjectUtil, RemoveAllChildButName),
    KEEL_LUA_FUNCTION_OVERLOADS(GameObjectUtil, Destroy),
    KEEL_LUA_FUNCTION(GameObjectUtil, DestroyImmediate),
    KEEL_LUA_FUNCTION_OVERLOADS(GameObjectUtil, SetLayerRecursively),
    BoundFunction<&GameObjectUtil::TestUnResourcesLoad>("TestUnResourcesLoad"),
    // Rect-transform values: setters take the components, getters return the vector.
    BoundFunction<&GameObjectUtil::SetAnchoredPosition>("SetAnchoredPosition"),
    BoundFunction<&GameObjectUtil::GetAnchoredPosition>("GetAnchoredPosition"),
    BoundFunction<&GameObjectUtil::SetAnchoredPosition3D>("SetAnchoredPosition3D"),
    BoundFunction<&GameObjectUtil::GetAnchoredPosition3D>("GetAnchoredPosition3D"),
    BoundFunction<&GameObjectUtil::SetAnchorMax>("SetAnchorMax"),
    BoundFunction<&GameObjectUtil::GetAnchorMax>("GetAnchorMax"),
    BoundFunction<&GameObjectUtil::SetAnchorMin>("SetAnchorMin"),
    BoundFunction<&GameObjectUtil::GetAnchorMin>("GetAnchorMin"),
    BoundFunction<&GameObjectUtil::SetOffsetMax>("SetOffsetMax"),
    BoundFunction<&GameObjectUtil::GetOffsetMax>("GetOffsetMax"),
    BoundFunction<&GameObjectUtil::SetOffsetMin>("SetOffsetMin"),
    BoundFunction<&GameObjectUtil::GetOffsetMin>("GetOffsetMin"),
    BoundFunction<&GameObjectUtil::SetPivot>("SetPivot"),
    BoundFunction<&GameObjectUtil::GetPivot>("GetPivot"),
    BoundFunction<&GameObjectUtil::SetSizeDelta>("SetSizeDelta"),
    BoundFunction<&GameObjectUtil::GetSizeDelta>("GetSizeDelta"),
    BoundFunction<&GameObjectUtil::GetRectSize>("GetRectSize"),
};

}  // namespace

void RegisterGameObjectUtil(lua_State* L) {
    RegisterClass<GameObjectUtil>(L, "GameObjectUtil", MEMBERS);
}

}  // namespace keel::shell
