// Scene objects from Lua: Engine.GameObject, Engine.Transform, Engine.RectTransform, the
// Component accessors and the Engine.Object statics (Destroy, DestroyImmediate, ...).
#include <stdexcept>

#include "platform/engine/animator.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/engine/rect_transform.h"
#include "platform/luahost/class_binding.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/host_internal.h"
#include "platform/luahost/lua_state.h"
#include "platform/luahost/member_binding.h"

namespace keel::luahost::detail {
namespace {

using engine::Animator;
using engine::Component;
using engine::GameObject;
using engine::Object;
using engine::RectTransform;
using engine::Transform;

// Engine.Object.Destroy(obj) (at the end of the frame), DestroyImmediate(obj),
// KeepAcrossScenes(go), FindObjectFromInstanceID(id) -> object or nil
int Object_DestroyImmediate(lua_State* L) {
    Object* target = CheckObject<Object>(L, 1);
    if (const LuaState* state = LuaState::From(L); state && state->WouldDestroyOwner(target))
        throw std::runtime_error(
            "DestroyImmediate: this object hosts the running scripts; use Engine.Object.Destroy");
    engine::Engine::DestroyImmediate(target);
    return 0;
}

constexpr Member OBJECT[] = {
    BoundFunction<&engine::Engine::Destroy>("Destroy"),
    KEEL_LUA_FUNCTION(Object, DestroyImmediate),
    BoundFunction<&engine::Engine::KeepAcrossScenes>("KeepAcrossScenes"),
    BoundFunction<&Object::FindObjectFromInstanceID>("FindObjectFromInstanceID"),
};

// component.gameObject, component.transform (read)
constexpr Member COMPONENT[] = {
    BoundGet<&Component::gameObject>("gameObject"),
    BoundGet<&Component::transform>("transform"),
};

// Engine.GameObject.New(name [, withRectTransform]) -> a root of the active scene
int GameObject_New(lua_State* L) {
    std::string name = Opt<std::string>(L, 1, "New Game Object");
    bool rect = Opt<bool>(L, 2, false);
    return Push(L, GameObject::Create(std::move(name), rect ? GameObject::TransformKind::Rect
                                                            : GameObject::TransformKind::Plain));
}

// go:GetComponent(typeName) -> its first component of that registered type (or derived), or nil
int GameObject_GetComponent(lua_State* L) {
    GameObject* go = CheckObject<GameObject>(L, 1);
    const auto& registry = engine::ComponentRegistry::Instance();
    const engine::ComponentType* wanted = registry.Find(Check<std::string_view>(L, 2));
    if (wanted)
        for (const auto& c : go->components())
            if (const engine::ComponentType* type = registry.TypeOf(*c); type && type->IsA(wanted->type()))
                return Push(L, c.get());
    return Push(L, nullptr);
}
// go:AddComponent(typeName) -> the new component; raises for a name no component type has
int GameObject_AddComponent(lua_State* L) {
    GameObject* go = CheckObject<GameObject>(L, 1);
    const std::string name = Check<std::string>(L, 2);
    const engine::ComponentType* type = engine::ComponentRegistry::Instance().Find(name);
    if (!type || type->isTransform()) throw ArgError(2, "no component type named '" + name + "'");
    return Push(L, type->AddTo(*go));
}

constexpr Member GAME_OBJECT[] = {
    KEEL_LUA_FUNCTION(GameObject, New),
    KEEL_LUA_METHOD(GameObject, GetComponent),
    KEEL_LUA_METHOD(GameObject, AddComponent),
    // Engine.GameObject.Find(name) -> the first active object of that name, or nil
    BoundFunction<&GameObject::Find>("Find"),
    BoundGet<&GameObject::transform>("transform"),
    BoundGet<&GameObject::activeSelf>("activeSelf"),
    BoundGet<&GameObject::activeInHierarchy>("activeInHierarchy"),
    BoundGet<&GameObject::layer>("layer"),
    BoundSet<&GameObject::setLayer>("layer"),
    BoundMethod<&GameObject::SetActive>("SetActive"),
};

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
constexpr Member TRANSFORM[] = {
    BoundGet<&Transform::localPosition>("localPosition"),
    BoundSet<&Transform::setLocalPosition>("localPosition"),
    BoundGet<&Transform::localRotation>("localRotation"),
    BoundSet<&Transform::setLocalRotation>("localRotation"),
    BoundGet<&Transform::localEulerAngles>("localEulerAngles"),
    BoundSet<&Transform::setLocalEulerAngles>("localEulerAngles"),
    BoundGet<&Transform::localScale>("localScale"),
    BoundSet<&Transform::setLocalScale>("localScale"),
    BoundGet<&Transform::position>("position"),
    BoundSet<&Transform::setPosition>("position"),
    BoundGet<&Transform::rotation>("rotation"),
    BoundSet<&Transform::setRotation>("rotation"),
    BoundGet<&Transform::eulerAngles>("eulerAngles"),
    BoundSet<&Transform::setEulerAngles>("eulerAngles"),
    BoundGet<&Transform::lossyScale>("lossyScale"),
    BoundGet<&Transform::parent>("parent"),
    BoundGet<&Transform::root>("root"),
    BoundGet<&Transform::childCount>("childCount"),
    KEEL_LUA_METHOD(Transform, SetParent),
    KEEL_LUA_METHOD(Transform, GetChild),
    BoundMethod<&Transform::Find>("Find"),
    BoundMethod<&Transform::GetSiblingIndex>("GetSiblingIndex"),
    BoundMethod<&Transform::SetSiblingIndex>("SetSiblingIndex"),
    BoundMethod<&Transform::SetAsFirstSibling>("SetAsFirstSibling"),
    BoundMethod<&Transform::SetAsLastSibling>("SetAsLastSibling"),
    BoundMethod<&Transform::TransformPoint>("TransformPoint"),
    BoundMethod<&Transform::InverseTransformPoint>("InverseTransformPoint"),
    BoundMethod<&Transform::Translate>("Translate"),
    BoundMethod<&Transform::Rotate>("Rotate"),  // t:Rotate({x=, y=, z=}) in degrees
};

// rt:SetSizeWithCurrentAnchors(axis, size): axis 0 horizontal, 1 vertical
int RectTransform_SetSizeWithCurrentAnchors(lua_State* L) {
    int axis = Check<int>(L, 2);
    if (axis != 0 && axis != 1) throw ArgError(2, "axis 0 or 1 expected");
    CheckObject<RectTransform>(L, 1)->SetSizeWithCurrentAnchors(axis, Check<float>(L, 3));
    return 0;
}

constexpr Member RECT_TRANSFORM[] = {
    BoundGet<&RectTransform::anchorMin>("anchorMin"),
    BoundSet<&RectTransform::setAnchorMin>("anchorMin"),
    BoundGet<&RectTransform::anchorMax>("anchorMax"),
    BoundSet<&RectTransform::setAnchorMax>("anchorMax"),
    BoundGet<&RectTransform::pivot>("pivot"),
    BoundSet<&RectTransform::setPivot>("pivot"),
    BoundGet<&RectTransform::sizeDelta>("sizeDelta"),
    BoundSet<&RectTransform::setSizeDelta>("sizeDelta"),
    BoundGet<&RectTransform::anchoredPosition>("anchoredPosition"),
    BoundSet<&RectTransform::setAnchoredPosition>("anchoredPosition"),
    BoundGet<&RectTransform::anchoredPosition3D>("anchoredPosition3D"),
    BoundSet<&RectTransform::setAnchoredPosition3D>("anchoredPosition3D"),
    BoundGet<&RectTransform::offsetMin>("offsetMin"),
    BoundSet<&RectTransform::setOffsetMin>("offsetMin"),
    BoundGet<&RectTransform::offsetMax>("offsetMax"),
    BoundSet<&RectTransform::setOffsetMax>("offsetMax"),
    BoundGet<&RectTransform::rect>("rect"),
    KEEL_LUA_METHOD(RectTransform, SetSizeWithCurrentAnchors),
};

constexpr Member ANIMATOR[] = {
    BoundMethod<&Animator::Play>("Play"),  // anim:Play(state) -> false when no clip has that name
    BoundGet<&Animator::currentState>("currentState"),
    BoundGet<&Animator::normalizedTime>("normalizedTime"),
    BoundGet<&Animator::completedLoops>("completedLoops"),
};

}  // namespace

void RegisterSceneTypes(lua_State* L) {
    RegisterClass<Object>(L, "Engine.Object", OBJECT);
    RegisterClass<Component, Object>(L, "Engine.Component", COMPONENT);
    RegisterClass<GameObject, Object>(L, "Engine.GameObject", GAME_OBJECT);
    RegisterClass<Transform, Component>(L, "Engine.Transform", TRANSFORM);
    RegisterClass<RectTransform, Transform>(L, "Engine.RectTransform", RECT_TRANSFORM);
    RegisterClass<Animator, engine::ScriptComponent>(L, "Engine.Animator", ANIMATOR);
}

}  // namespace keel::luahost::detail
