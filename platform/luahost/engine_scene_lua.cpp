// Scene objects from Lua: Engine.GameObject, Engine.Transform, Engine.RectTransform, the
// Component accessors and the Engine.Object statics (Destroy, DestroyImmediate, ...).
#include <stdexcept>

#include "platform/engine/engine.h"
#include "platform/engine/rect_transform.h"
#include "platform/luahost/class_binding.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/host_internal.h"
#include "platform/luahost/lua_state.h"

namespace keel::luahost::detail {
namespace {

using engine::Component;
using engine::GameObject;
using engine::Object;
using engine::Quat;
using engine::RectTransform;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;

// Engine.Object.Destroy(obj) (at the end of the frame), DestroyImmediate(obj),
// KeepAcrossScenes(go), FindObjectFromInstanceID(id) -> object or nil
int Object_Destroy(lua_State* L) {
    engine::Engine::Destroy(CheckObject<Object>(L, 1));
    return 0;
}
int Object_DestroyImmediate(lua_State* L) {
    Object* target = CheckObject<Object>(L, 1);
    if (const LuaState* state = LuaState::From(L); state && state->WouldDestroyOwner(target))
        throw std::runtime_error(
            "DestroyImmediate: this object hosts the running scripts; use Engine.Object.Destroy");
    engine::Engine::DestroyImmediate(target);
    return 0;
}
int Object_KeepAcrossScenes(lua_State* L) {
    engine::Engine::KeepAcrossScenes(CheckObject<GameObject>(L, 1));
    return 0;
}
int Object_FindObjectFromInstanceID(lua_State* L) {
    return Push(L, Object::FindObjectFromInstanceID(Check<int32_t>(L, 1)));
}

constexpr Member OBJECT[] = {
    KEEL_LUA_FUNCTION(Object, Destroy),
    KEEL_LUA_FUNCTION(Object, DestroyImmediate),
    KEEL_LUA_FUNCTION(Object, KeepAcrossScenes),
    KEEL_LUA_FUNCTION(Object, FindObjectFromInstanceID),
};

// component.gameObject, component.transform (read)
int Component_get_gameObject(lua_State* L) {
    return Push(L, CheckObject<Component>(L, 1)->gameObject());
}
int Component_get_transform(lua_State* L) {
    return Push(L, CheckObject<Component>(L, 1)->transform());
}

constexpr Member COMPONENT[] = {
    KEEL_LUA_GET(Component, gameObject),
    KEEL_LUA_GET(Component, transform),
};

// Engine.GameObject.New(name [, withRectTransform]) -> a root of the active scene
int GameObject_New(lua_State* L) {
    std::string name = Opt<std::string>(L, 1, "New Game Object");
    bool rect = Opt<bool>(L, 2, false);
    return Push(L, GameObject::Create(std::move(name), rect ? GameObject::TransformKind::Rect
                                                            : GameObject::TransformKind::Plain));
}
// Engine.GameObject.Find(name) -> the first active object of that name, or nil
int GameObject_Find(lua_State* L) {
    return Push(L, GameObject::Find(Check<std::string_view>(L, 1)));
}
int GameObject_get_transform(lua_State* L) {
    return Push(L, CheckObject<GameObject>(L, 1)->transform());
}
int GameObject_get_activeSelf(lua_State* L) {
    return Push(L, CheckObject<GameObject>(L, 1)->activeSelf());
}
int GameObject_get_activeInHierarchy(lua_State* L) {
    return Push(L, CheckObject<GameObject>(L, 1)->activeInHierarchy());
}
int GameObject_get_layer(lua_State* L) {
    return Push(L, CheckObject<GameObject>(L, 1)->layer());
}
int GameObject_set_layer(lua_State* L) {
    CheckObject<GameObject>(L, 1)->setLayer(Check<int>(L, 2));
    return 0;
}
int GameObject_SetActive(lua_State* L) {
    CheckObject<GameObject>(L, 1)->SetActive(Check<bool>(L, 2));
    return 0;
}

constexpr Member GAME_OBJECT[] = {
    KEEL_LUA_FUNCTION(GameObject, New),
    KEEL_LUA_FUNCTION(GameObject, Find),
    KEEL_LUA_GET(GameObject, transform),
    KEEL_LUA_GET(GameObject, activeSelf),
    KEEL_LUA_GET(GameObject, activeInHierarchy),
    KEEL_LUA_GET(GameObject, layer),
    KEEL_LUA_SET(GameObject, layer),
    KEEL_LUA_METHOD(GameObject, SetActive),
};

// A read/write value property of Transform (or RectTransform) through its getter and setter.
#define KEEL_TRANSFORM_PROPERTY(Cls, Type, prop, getter, setter) \
    int Cls##_get_##prop(lua_State* L) {                         \
        return Push(L, CheckObject<Cls>(L, 1)->getter());        \
    }                                                            \
    int Cls##_set_##prop(lua_State* L) {                         \
        CheckObject<Cls>(L, 1)->setter(Check<Type>(L, 2));       \
        return 0;                                                \
    }

KEEL_TRANSFORM_PROPERTY(Transform, Vec3, localPosition, localPosition, setLocalPosition)
KEEL_TRANSFORM_PROPERTY(Transform, Quat, localRotation, localRotation, setLocalRotation)
KEEL_TRANSFORM_PROPERTY(Transform, Vec3, localEulerAngles, localEulerAngles, setLocalEulerAngles)
KEEL_TRANSFORM_PROPERTY(Transform, Vec3, localScale, localScale, setLocalScale)
KEEL_TRANSFORM_PROPERTY(Transform, Vec3, position, position, setPosition)
KEEL_TRANSFORM_PROPERTY(Transform, Quat, rotation, rotation, setRotation)
KEEL_TRANSFORM_PROPERTY(Transform, Vec3, eulerAngles, eulerAngles, setEulerAngles)

int Transform_get_lossyScale(lua_State* L) {
    return Push(L, CheckObject<Transform>(L, 1)->lossyScale());
}
int Transform_get_parent(lua_State* L) {
    return Push(L, CheckObject<Transform>(L, 1)->parent());
}
int Transform_get_root(lua_State* L) {
    return Push(L, CheckObject<Transform>(L, 1)->root());
}
int Transform_get_childCount(lua_State* L) {
    return Push(L, CheckObject<Transform>(L, 1)->childCount());
}
// t:SetParent(parent or nil [, worldPositionStays = true])
int Transform_SetParent(lua_State* L) {
    Transform* t = CheckObject<Transform>(L, 1);
    Transform* parent = lua_isnoneornil(L, 2) ? nullptr : CheckObject<Transform>(L, 2);
    t->SetParent(parent, Opt<bool>(L, 3, true));
    return 0;
}
// t:GetChild(index) -> transform or nil (index from 0)
int Transform_GetChild(lua_State* L) {
    Transform* t = CheckObject<Transform>(L, 1);
    int index = Check<int>(L, 2);
    return Push(L, index >= 0 && index < t->childCount() ? t->GetChild(index) : nullptr);
}
int Transform_Find(lua_State* L) {
    return Push(L, CheckObject<Transform>(L, 1)->Find(Check<std::string_view>(L, 2)));
}
int Transform_GetSiblingIndex(lua_State* L) {
    return Push(L, CheckObject<Transform>(L, 1)->GetSiblingIndex());
}
int Transform_SetSiblingIndex(lua_State* L) {
    CheckObject<Transform>(L, 1)->SetSiblingIndex(Check<int>(L, 2));
    return 0;
}
int Transform_SetAsFirstSibling(lua_State* L) {
    CheckObject<Transform>(L, 1)->SetAsFirstSibling();
    return 0;
}
int Transform_SetAsLastSibling(lua_State* L) {
    CheckObject<Transform>(L, 1)->SetAsLastSibling();
    return 0;
}
int Transform_TransformPoint(lua_State* L) {
    return Push(L, CheckObject<Transform>(L, 1)->TransformPoint(Check<Vec3>(L, 2)));
}
int Transform_InverseTransformPoint(lua_State* L) {
    return Push(L, CheckObject<Transform>(L, 1)->InverseTransformPoint(Check<Vec3>(L, 2)));
}
int Transform_Translate(lua_State* L) {
    CheckObject<Transform>(L, 1)->Translate(Check<Vec3>(L, 2));
    return 0;
}
// t:Rotate({x=, y=, z=}) in degrees
int Transform_Rotate(lua_State* L) {
    CheckObject<Transform>(L, 1)->Rotate(Check<Vec3>(L, 2));
    return 0;
}

constexpr Member TRANSFORM[] = {
    KEEL_LUA_GET(Transform, localPosition),
    KEEL_LUA_SET(Transform, localPosition),
    KEEL_LUA_GET(Transform, localRotation),
    KEEL_LUA_SET(Transform, localRotation),
    KEEL_LUA_GET(Transform, localEulerAngles),
    KEEL_LUA_SET(Transform, localEulerAngles),
    KEEL_LUA_GET(Transform, localScale),
    KEEL_LUA_SET(Transform, localScale),
    KEEL_LUA_GET(Transform, position),
    KEEL_LUA_SET(Transform, position),
    KEEL_LUA_GET(Transform, rotation),
    KEEL_LUA_SET(Transform, rotation),
    KEEL_LUA_GET(Transform, eulerAngles),
    KEEL_LUA_SET(Transform, eulerAngles),
    KEEL_LUA_GET(Transform, lossyScale),
    KEEL_LUA_GET(Transform, parent),
    KEEL_LUA_GET(Transform, root),
    KEEL_LUA_GET(Transform, childCount),
    KEEL_LUA_METHOD(Transform, SetParent),
    KEEL_LUA_METHOD(Transform, GetChild),
    KEEL_LUA_METHOD(Transform, Find),
    KEEL_LUA_METHOD(Transform, GetSiblingIndex),
    KEEL_LUA_METHOD(Transform, SetSiblingIndex),
    KEEL_LUA_METHOD(Transform, SetAsFirstSibling),
    KEEL_LUA_METHOD(Transform, SetAsLastSibling),
    KEEL_LUA_METHOD(Transform, TransformPoint),
    KEEL_LUA_METHOD(Transform, InverseTransformPoint),
    KEEL_LUA_METHOD(Transform, Translate),
    KEEL_LUA_METHOD(Transform, Rotate),
};

KEEL_TRANSFORM_PROPERTY(RectTransform, Vec2, anchorMin, anchorMin, setAnchorMin)
KEEL_TRANSFORM_PROPERTY(RectTransform, Vec2, anchorMax, anchorMax, setAnchorMax)
KEEL_TRANSFORM_PROPERTY(RectTransform, Vec2, pivot, pivot, setPivot)
KEEL_TRANSFORM_PROPERTY(RectTransform, Vec2, sizeDelta, sizeDelta, setSizeDelta)
KEEL_TRANSFORM_PROPERTY(RectTransform, Vec2, anchoredPosition, anchoredPosition,
                        setAnchoredPosition)
KEEL_TRANSFORM_PROPERTY(RectTransform, Vec3, anchoredPosition3D, anchoredPosition3D,
                        setAnchoredPosition3D)
KEEL_TRANSFORM_PROPERTY(RectTransform, Vec2, offsetMin, offsetMin, setOffsetMin)
KEEL_TRANSFORM_PROPERTY(RectTransform, Vec2, offsetMax, offsetMax, setOffsetMax)
#undef KEEL_TRANSFORM_PROPERTY

int RectTransform_get_rect(lua_State* L) {
    return Push(L, CheckObject<RectTransform>(L, 1)->rect());
}
// rt:SetSizeWithCurrentAnchors(axis, size): axis 0 horizontal, 1 vertical
int RectTransform_SetSizeWithCurrentAnchors(lua_State* L) {
    int axis = Check<int>(L, 2);
    if (axis != 0 && axis != 1) throw ArgError(2, "axis 0 or 1 expected");
    CheckObject<RectTransform>(L, 1)->SetSizeWithCurrentAnchors(axis, Check<float>(L, 3));
    return 0;
}

constexpr Member RECT_TRANSFORM[] = {
    KEEL_LUA_GET(RectTransform, anchorMin),
    KEEL_LUA_SET(RectTransform, anchorMin),
    KEEL_LUA_GET(RectTransform, anchorMax),
    KEEL_LUA_SET(RectTransform, anchorMax),
    KEEL_LUA_GET(RectTransform, pivot),
    KEEL_LUA_SET(RectTransform, pivot),
    KEEL_LUA_GET(RectTransform, sizeDelta),
    KEEL_LUA_SET(RectTransform, sizeDelta),
    KEEL_LUA_GET(RectTransform, anchoredPosition),
    KEEL_LUA_SET(RectTransform, anchoredPosition),
    KEEL_LUA_GET(RectTransform, anchoredPosition3D),
    KEEL_LUA_SET(RectTransform, anchoredPosition3D),
    KEEL_LUA_GET(RectTransform, offsetMin),
    KEEL_LUA_SET(RectTransform, offsetMin),
    KEEL_LUA_GET(RectTransform, offsetMax),
    KEEL_LUA_SET(RectTransform, offsetMax),
    KEEL_LUA_GET(RectTransform, rect),
    KEEL_LUA_METHOD(RectTransform, SetSizeWithCurrentAnchors),
};

}  // namespace

void RegisterSceneTypes(lua_State* L) {
    RegisterClass<Object>(L, "Engine.Object", OBJECT);
    RegisterClass<Component, Object>(L, "Engine.Component", COMPONENT);
    RegisterClass<GameObject, Object>(L, "Engine.GameObject", GAME_OBJECT);
    RegisterClass<Transform, Component>(L, "Engine.Transform", TRANSFORM);
    RegisterClass<RectTransform, Transform>(L, "Engine.RectTransform", RECT_TRANSFORM);
}

}  // namespace keel::luahost::detail
