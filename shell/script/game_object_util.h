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
#include "platform/luahost/lua_ref.h"
#include "platform/tween/tween.h"

namespace keel::uikit {
class CanvasGroup;
class Graphic;
class Outline;
}  // namespace keel::uikit

namespace keel::shell {

class Controller;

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
    // The grid list controller on GetChild(go, path), or nullptr.
    static Controller* GetGridController(engine::GameObject* go, std::string_view path);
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

    // Scroll views. SetScrollToEnd needs a vertical layout group and a content size fitter on
    // the view's content.
    static void SetScrollToEnd(engine::GameObject* sobj);
    static void SetScrollBarValue(engine::GameObject* sobj, float value);
    // Adds a listener calling luafunc(normalized position) while luafunc is live; listeners
    // accumulate. A Lua error leaves the scroll event that ran it.
    static void addScrollLisener(engine::GameObject* sobj,
                                 std::shared_ptr<luahost::LuaFunction> luafunc);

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

    // Sequences: made empty (playing from the next update), filled and controlled.
    using SequenceRef = tween::SequenceRef;
    static SequenceRef CreateDOTween();
    static void AppendCallback(const SequenceRef& sequence, tween::TweenCallback callback);
    static void AppendInterval(const SequenceRef& sequence, float time);
    // Loop count (-1 endless) with the default loop type.
    static void SetLoops(const SequenceRef& sequence, int index);
    static void Play(const SequenceRef& sequence);
    static void Pause(const SequenceRef& sequence);
    static bool IsPlaying(const SequenceRef& sequence);
    // Kills without completing.
    static void TweenKill(const tween::TweenRef& tweener);
    // Does nothing.
    static void Kill(const tween::TweenCallback& back);

    // Sequence builders: Append adds after everything in the sequence, Join runs alongside the
    // last appended tween. Colours are r, g, b, a in 0..1; times in seconds.
    static void AppendFade(const SequenceRef& s, uikit::CanvasGroup* target, float endValue, float time);
    static void AppendFade(const SequenceRef& s, uikit::Graphic* target, float endValue, float time);
    static void JoinFade(const SequenceRef& s, uikit::CanvasGroup* target, float endValue, float time);
    static void JoinFade(const SequenceRef& s, uikit::Graphic* target, float endValue, float time);
    static void AppendColor(const SequenceRef& s, uikit::Graphic* target, float r, float g, float b,
                            float a, float time);
    static void AppendColor(const SequenceRef& s, uikit::Outline* target, float r, float g, float b,
                            float a, float time);
    static void JoinColor(const SequenceRef& s, uikit::Graphic* target, float r, float g, float b,
                          float a, float time);
    static void JoinColor(const SequenceRef& s, uikit::Outline* target, float r, float g, float b,
                          float a, float time);
    static void AppendDOAnchorPos(const SequenceRef& s, engine::RectTransform* rect, float x, float y,
                                  float time);
    static void AppendDOAnchorPos3D(const SequenceRef& s, engine::RectTransform* rect, float x,
                                    float y, float z, float time);
    static void AppendDOAnchorPosX(const SequenceRef& s, engine::RectTransform* rect, float x, float time);
    static void JoinDOAnchorPosX(const SequenceRef& s, engine::RectTransform* rect, float x, float time);
    static void AppendDOAnchorPosY(const SequenceRef& s, engine::RectTransform* rect, float y, float time);
    static void JoinDOAnchorPosY(const SequenceRef& s, engine::RectTransform* rect, float y, float time);
    static void AppendDOScale(const SequenceRef& s, engine::Transform* rect, float x, float y, float z,
                              float time);
    static void JoinDOScale(const SequenceRef& s, engine::Transform* rect, float x, float y, float z,
                            float time);
    static void AppendDoMove(const SequenceRef& s, engine::Transform* rect, float x, float y, float z,
                             float time);
    static void JoinDoMove(const SequenceRef& s, engine::Transform* rect, float x, float y, float z,
                           float time);
    static void AppendDoLocalMove(const SequenceRef& s, engine::Transform* rect, float x, float y,
                                  float z, float time);
    // Eased out cubically.
    static void JoinDoLocalMove(const SequenceRef& s, engine::Transform* rect, float x, float y,
                                float z, float time);
    static void AppendDORotate(const SequenceRef& s, engine::Transform* rect, float x, float y,
                               float z, float time);
    static void JoinDORotate(const SequenceRef& s, engine::Transform* rect, float x, float y, float z,
                             float time);
    static void AppendJump(const SequenceRef& s, engine::Transform* rect, float x, float y, float z,
                           float jumpPower, int numJumps, float time);
    static void JoinDOJump(const SequenceRef& s, engine::Transform* rect, float x, float y, float z,
                           float jumpPower, int numJumps, float time);
    static void AppendJumpAnchorPos(const SequenceRef& s, engine::RectTransform* rect, float x,
                                    float y, float jumpPower, int numJumps, float time);
    static void AppendShakeAnchorPos(const SequenceRef& s, engine::RectTransform* rect, float time,
                                     float strength = 100, int vibrato = 10, float randomness = 90,
                                     bool snapping = false, bool fadeOut = true);
    static void JoinDOShakePosition(const SequenceRef& s, engine::Transform* rect, float duration,
                                    float strength, int vibrato, float randomness, bool snapping,
                                    bool fadeOut);
    static void JoinDOShakeRotation(const SequenceRef& s, engine::Transform* rect, float duration,
                                    float strength, int vibrato, float randomness, bool fadeOut);
    static void JoinDOShakeScale(const SequenceRef& s, engine::Transform* rect, float duration,
                                 float strength, int vibrato, float randomness, bool fadeOut);
    // Joins (does not append) a position punch with vibrato 1 and elasticity 0.
    static void appendPunch(const SequenceRef& s, engine::Transform* rect, float x, float y, float z,
                            float time);

    // Stand-alone tweens, started at once. DOAnchorPos ignores its sequence argument.
    static void DOColor(uikit::Graphic* target, float r, float g, float b, float a, float time);
    static void DOColor(uikit::Outline* target, float r, float g, float b, float a, float time);
    static void DOAnchorPos(const SequenceRef& ignored, engine::RectTransform* rect, float x, float y,
                            float time);
    static void DOAnchorPosX(engine::RectTransform* rect, float x, float time);
    static void DOAnchorPosY(engine::RectTransform* rect, float y, float time);
    static void DOScale(engine::Transform* rect, float x, float y, float z, float time);
    static void JumpAnchorPos(engine::RectTransform* rect, float x, float y, float jumpPower,
                              int numJumps, float time);
    // A whole-number tween from the fixed start to `to`, calling setter with each value; the
    // tween holds setter.
    static tween::TweenerRef To(int start, int to, float duration, std::function<void(int)> setter);
};

}  // namespace keel::shell
