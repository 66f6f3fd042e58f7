// GameObjectUtil: searches, removals, layers, scroll views and rect-transform values.
#include "shell/script/game_object_util.h"

#include <stdexcept>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/layout.h"
#include "platform/uikit/scroll_bar.h"
#include "platform/uikit/scroll_view.h"
#include "shell/script/controller.h"
#include "shell/script/lua_client.h"

namespace keel::shell {
namespace {

using engine::GameObject;
using engine::Transform;

// A match does not end the descent, so a matching object nested inside another match is collected
// as well. Testing the node before its children and sharing one output list gives the pre-order
// result.
void CollectNamed(Transform* tran, std::string_view name, std::vector<Transform*>& out) {
    if (tran->gameObject()->name() == name) out.push_back(tran);
    for (int i = 0; i < tran->childCount(); ++i) CollectNamed(tran->GetChild(i), name, out);
}

// Every direct child for which keep(name) is false is destroyed at the end of the frame.
template <class Keep>
void RemoveChildren(GameObject* obj, Keep keep) {
    if (!obj) return;
    Transform* tran = obj->transform();
    // Counting upwards works because Destroy takes effect only at the end of the frame, so the
    // child count and indices stay put during the loop. With immediate destruction the next
    // sibling would move into the freed index and be skipped.
    for (int i = 0; i < tran->childCount(); ++i) {
        GameObject* child = tran->GetChild(i)->gameObject();
        if (!keep(child->name())) engine::Engine::Destroy(child);
    }
}

// The component T on go; throws (a script error) when go or the component is missing.
template <class T>
T* Required(GameObject* go, const char* what, const char* operation) {
    // A null object and a missing component take the same error path, for example "SetScrollToEnd:
    // nil has no ScrollView". Callers can use the result without a check.
    T* component = go ? go->GetComponent<T>() : nullptr;
    if (!component)
        throw std::runtime_error(std::string(operation) + ": " + (go ? go->name() : "nil") +
                                 " has no " + what);
    return component;
}

}  // namespace

GameObject* GameObjectUtil::GetChild(GameObject* gObj, std::string_view path) {
    // The null test has to come before transform(); the other overload then handles the path.
    return gObj ? GetChild(gObj->transform(), path) : nullptr;
}

GameObject* GameObjectUtil::GetChild(Transform* tran, std::string_view path) {
    Transform* found = GetTranChild(tran, path);
    return found ? found->gameObject() : nullptr;
}

Transform* GameObjectUtil::GetTranChild(Transform* tran, std::string_view path) {
    if (!tran) return nullptr;
    // An empty path means the start itself, so GetGridController(go, "") looks for the controller
    // on go.
    if (path.empty()) return tran;
    return tran->Find(path);
}

GameObject* GameObjectUtil::GetChildRecursively(GameObject* gObj, std::string_view objName) {
    // Unlike GetTranChild, an empty name finds nothing here rather than the start.
    if (!gObj || objName.empty()) return nullptr;
    if (gObj->name() == objName) return gObj;
    Transform* tran = gObj->transform();
    // A whole branch is searched before the next sibling: if the first child contains a match deep
    // inside and the second child matches itself, the deep one is returned.
    for (int i = 0; i < tran->childCount(); ++i)
        if (GameObject* hit = GetChildRecursively(tran->GetChild(i)->gameObject(), objName))
            return hit;
    return nullptr;
}

std::vector<Transform*> GameObjectUtil::GetTranChilds(Transform* tran, std::string_view name) {
    std::vector<Transform*> out;
    // An empty name is not refused here, as it is in GetChildRecursively; it collects the objects
    // whose name is empty.
    if (tran) CollectNamed(tran, name, out);
    return out;
}

Controller* GameObjectUtil::GetGridController(GameObject* go, std::string_view path) {
    return GetChildComponent<Controller>(go, path);
}

void GameObjectUtil::RemoveAllChildByName(GameObject* obj, std::string_view name) {
    // The predicate says what to keep, so it is the reverse of the name test. Every direct child
    // with the name goes, not just the first: children a, fx, fx with "fx" leave only a. Deeper
    // descendants are not compared.
    RemoveChildren(obj, [name](const std::string& n) { return n != name; });
}

void GameObjectUtil::RemoveAllChildButName(GameObject* obj, std::string_view name) {
    RemoveChildren(obj, [name](const std::string& n) { return n == name; });
}

void GameObjectUtil::Destroy(engine::Object* obj) {
    if (obj) engine::Engine::Destroy(obj);
}

void GameObjectUtil::Destroy(GameObject*, float) {}

// The object is destroyed during the call rather than at the frame's end, so pointers to it must
// not be used afterwards.
void GameObjectUtil::DestroyImmediate(GameObject* obj) {
    if (obj) engine::Engine::DestroyImmediate(obj);
}

void GameObjectUtil::SetLayerRecursively(GameObject* gObj, int layer) {
    if (gObj) SetLayerRecursively(gObj->transform(), layer);
}

void GameObjectUtil::SetLayerRecursively(Transform* tran, int layer) {
    if (!tran) return;
    // The whole subtree is covered, inactive or not, since nothing but the parent-child links
    // decides the walk.
    for (int i = 0; i < tran->childCount(); ++i) SetLayerRecursively(tran->GetChild(i), layer);
    tran->gameObject()->setLayer(layer);
}

void GameObjectUtil::TestUnResourcesLoad() {
    // The engine keeps no unused assets (each belongs to its bundle until the resource manager
    // releases it); the collectable memory is the script heap's.
    if (luahost::LuaState* lua = LuaClient::GetMainState()) lua->Collect();
    // This line is logged even when no script host runs and nothing was collected.
    engine::Log::Info("=-----------------------执行！！！");
}

void GameObjectUtil::SetScrollToEnd(GameObject* sobj) {
    // The order matters: pending canvas work is flushed, the layout group measures the content,
    // the fitter resizes it from that measure, and only then is the position set. Setting the
    // position earlier would place it against the old content height, for example before a newly
    // added chat line counts.
    uikit::Canvas::ForceUpdateCanvases();
    auto* view = Required<uikit::ScrollView>(sobj, "ScrollView", "SetScrollToEnd");
    engine::RectTransform* content = view->content.Get();
    // A view without content passes null on, and Required turns that into the script error. The
    // canvases have already been updated by then.
    GameObject* contentObject = content ? content->gameObject() : nullptr;
    Required<uikit::VerticalLayoutGroup>(contentObject, "VerticalLayoutGroup", "SetScrollToEnd")
        ->ComputeLayoutInput(1);
    Required<uikit::ContentSizeFitter>(contentObject, "ContentSizeFitter", "SetScrollToEnd")
        ->ApplyLayout(1);
    view->setVerticalNormalizedPosition(0);
}

void GameObjectUtil::SetScrollBarValue(GameObject* sobj, float value) {
    // The value is handed on as given; no range is checked here.
    Required<uikit::ScrollBar>(sobj, "ScrollBar", "SetScrollBarValue")->setValue(value);
}

void GameObjectUtil::addScrollLisener(GameObject* sobj,
                                      std::shared_ptr<luahost::LuaFunction> luafunc) {
    // The listener holds its own share of the function, so the reference lives as long as the
    // listener does. No handle is returned for removal, and adding the same function twice makes
    // it run twice for each change.
    Required<uikit::ScrollView>(sobj, "ScrollView", "addScrollLisener")
        ->onValueChanged.AddListener([luafunc](engine::Vec2 pos) {
            // Liveness is tested at each event and not when the listener is added, because the
            // view can outlive the function's script state.
            if (luahost::IsLive(luafunc)) luafunc->Call(pos);
        });
}

// From here to GetRectSize, rect is used without a null test, unlike the start objects of the
// searches; callers must pass an existing transform.
void GameObjectUtil::SetAnchoredPosition(engine::RectTransform* rect, float x, float y) {
    rect->setAnchoredPosition({x, y});
}
engine::Vec2 GameObjectUtil::GetAnchoredPosition(engine::RectTransform* rect) {
    return rect->anchoredPosition();
}
// Sets z along with x and y, whereas SetAnchoredPosition passes on only the two.
void GameObjectUtil::SetAnchoredPosition3D(engine::RectTransform* rect, float x, float y, float z) {
    rect->setAnchoredPosition3D({x, y, z});
}
engine::Vec3 GameObjectUtil::GetAnchoredPosition3D(engine::RectTransform* rect) {
    return rect->anchoredPosition3D();
}
void GameObjectUtil::SetAnchorMax(engine::RectTransform* rect, float x, float y) {
    rect->setAnchorMax({x, y});
}
engine::Vec2 GameObjectUtil::GetAnchorMax(engine::RectTransform* rect) { return rect->anchorMax(); }
void GameObjectUtil::SetAnchorMin(engine::RectTransform* rect, float x, float y) {
    rect->setAnchorMin({x, y});
}
engine::Vec2 GameObjectUtil::GetAnchorMin(engine::RectTransform* rect) { return rect->anchorMin(); }
void GameObjectUtil::SetOffsetMax(engine::RectTransform* rect, float x, float y) {
    rect->setOffsetMax({x, y});
}
engine::Vec2 GameObjectUtil::GetOffsetMax(engine::RectTransform* rect) { return rect->offsetMax(); }
void GameObjectUtil::SetOffsetMin(engine::RectTransform* rect, float x, float y) {
    rect->setOffsetMin({x, y});
}
engine::Vec2 GameObjectUtil::GetOffsetMin(engine::RectTransform* rect) { return rect->offsetMin(); }
void GameObjectUtil::SetPivot(engine::RectTransform* rect, float x, float y) {
    rect->setPivot({x, y});
}
engine::Vec2 GameObjectUtil::GetPivot(engine::RectTransform* rect) { return rect->pivot(); }
void GameObjectUtil::SetSizeDelta(engine::RectTransform* rect, float x, float y) {
    rect->setSizeDelta({x, y});
}
engine::Vec2 GameObjectUtil::GetSizeDelta(engine::RectTransform* rect) { return rect->sizeDelta(); }
// Only the size is returned, width as x and height as y; the rectangle's own position is dropped.
engine::Vec2 GameObjectUtil::GetRectSize(engine::RectTransform* rect) {
    engine::Rect r = rect->rect();
    return {r.width, r.height};
}

}  // namespace keel::shell
