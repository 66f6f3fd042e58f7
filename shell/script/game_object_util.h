#pragma once
// GameObjectUtil: the scripts' static helpers on scene objects: searches and removals, layers,
// scroll views, rect-transform values, and tween sequences built without the tween bindings.
//
//   GameObject* ok = GameObjectUtil::GetChild(panel, "download/btnOk");
//   GameObjectUtil::RemoveAllChildButName(effect, "Renderer");  // destroyed at the frame's end
//
// Searches return nullptr (or an empty list) for an absent start object; operations that need a
// component throw std::runtime_error (a script error) when it is missing. Pointers returned are
// borrowed. Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/rect_transform.h"

namespace keel::shell {

class GameObjectUtil {
public:
    // Search and removal.
    static engine::GameObject* GetChild(engine::GameObject* gObj, std::string_view path);
    static engine::GameObject* GetChild(engine::Transform* tran, std::string_view path);
    static engine::Transform* GetTranChild(engine::Transform* tran, std::string_view path);
    // Depth first, pre-order, the start itself first: the first object named objName.
    static engine::GameObject* GetChildRecursively(engine::GameObject* gObj,
                                                   std::string_view objName);
    // Every transform of the subtree (the start included) named name, in pre-order.
    static std::vector<engine::Transform*> GetTranChilds(engine::Transform* tran,
                                                         std::string_view name);
    static void RemoveAllChildByName(engine::GameObject* obj, std::string_view name);
    static void RemoveAllChildButName(engine::GameObject* obj, std::string_view name);
    static void Destroy(engine::Object* obj);
    // Delayed destruction is not done: the call does nothing.
    static void Destroy(engine::GameObject* obj, float time);
    static void DestroyImmediate(engine::GameObject* obj);
    // Children before their parent, the start last.
    static void SetLayerRecursively(engine::GameObject* gObj, int layer);
    static void SetLayerRecursively(engine::Transform* tran, int layer);
    static void TestUnResourcesLoad();

    // Shell-side forms: a component on the object a search finds (nullptr when not found).
    template <class T>
    static T* GetChildComponent(engine::GameObject* gObj, std::string_view path) {
        engine::GameObject* go = GetChild(gObj, path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    template <class T>
    static T* GetChildComponent(engine::Transform* tran, std::string_view path) {
        engine::GameObject* go = GetChild(tran, path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    template <class T>
    static T* AddChildComponent(engine::GameObject* gObj, std::string_view path) {
        engine::GameObject* go = GetChild(gObj, path);
        return go ? go->AddComponent<T>() : nullptr;
    }
    template <class T>
    static T* GetComponentRecursively(engine::GameObject* gObj, std::string_view objName) {
        engine::GameObject* go = GetChildRecursively(gObj, objName);
        return go ? go->GetComponent<T>() : nullptr;
    }

    // Scroll views.
    static void SetScrollToEnd(engine::GameObject* sobj);
    static void SetScrollBarValue(engine::GameObject* sobj, float value);

    // Rect-transform values.
    static void SetAnchoredPosition(engine::RectTransform* rect, float x, float y);
    static engine::Vec2 GetAnchoredPosition(engine::RectTransform* rect);
    static void SetAnchoredPosition3D(engine::RectTransform* rect, float x, float y, float z);
    static engine::Vec3 GetAnchoredPosition3D(engine::RectTransform* rect);
    static void SetAnchorMax(engine::RectTransform* rect, float x, float y);
    static engine::Vec2 GetAnchorMax(engine::RectTransform* rect);
    static void SetAnchorMin(engine::RectTransform* rect, float x, float y);
    static engine::Vec2 GetAnchorMin(engine::RectTransform* rect);
    static void SetOffsetMax(engine::RectTransform* rect, float x, float y);
    static engine::Vec2 GetOffsetMax(engine::RectTransform* rect);
    static void SetOffsetMin(engine::RectTransform* rect, float x, float y);
    static engine::Vec2 GetOffsetMin(engine::RectTransform* rect);
    static void SetPivot(engine::RectTransform* rect, float x, float y);
    static engine::Vec2 GetPivot(engine::RectTransform* rect);
    static void SetSizeDelta(engine::RectTransform* rect, float x, float y);
    static engine::Vec2 GetSizeDelta(engine::RectTransform* rect);
    // Width and height of the current rectangle (not the size delta).
    static engine::Vec2 GetRectSize(engine::RectTransform* rect);
};

}  // namespace keel::shell
