// GameObjectUtil from Lua. A start object that is nil or destroyed counts as absent; a nil path
// or name as empty.
#include "shell/script/game_object_util_lua.h"

#include "platform/luahost/luahost.h"
#include "platform/tween/tween.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/graphic.h"
#include "platform/uikit/outline.h"
#include "shell/script/controller.h"
#include "shell/script/game_object_util.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;
using engine::GameObject;
using engine::RectTransform;
using engine::Transform;
using Seq = GameObjectUtil::SequenceRef;

// The raw (unguarded) Lua function of a static operation, for overload sets.
template <auto F>
constexpr lua_CFunction RAW = &detail::CallBound<F, void>;

// Reads the path or name at argument 2 of the lookups and removals below. The result is a string
// of its own, not a pointer into Lua memory, and as a temporary in the calling expression it lives
// until the C++ operation has returned.
std::string OptText(lua_State* L, int index) { return Opt<std::string>(L, index, ""); }

// GameObjectUtil.GetChild(gObj | tran, path) -> scene object
int GetChildOfObject(lua_State* L) {
    // ToObject<GameObject> fixes the type of the first argument and so selects the GameObject
    // version of GetChild in C++; GetChildOfTransform reaches the Transform version the same way.
    // An absent start arrives as a null pointer, which the lookup itself has to deal with.
    return Push(L, GameObjectUtil::GetChild(ToObject<GameObject>(L, 1), OptText(L, 2)));
}
int GetChildOfTransform(lua_State* L) {
    return Push(L, GameObjectUtil::GetChild(ToObject<Transform>(L, 1), OptText(L, 2)));
}
// Just the first row has a question mark after its object type, so a nil start goes with the
// GameObject row and does not fit both. The path is optional in both rows: GetChild(obj) runs with
// an empty path through OptText.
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
    // Stops here for an absent start, so GetTranChilds is not called with a null transform. A
    // script has to test the result for nil before it loops over it or takes its length.
    if (!tran) return Push(L, nullptr);
    return Push(L, GameObjectUtil::GetTranChilds(tran, OptText(L, 2)));
}
// GameObjectUtil.GetGridController(go, path) -> Controller or nil
int GameObjectUtil_GetGridController(lua_State* L) {
    return Push(L, GameObjectUtil::GetGridController(ToObject<GameObject>(L, 1), OptText(L, 2)));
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
    // Check<float> still asks for a number although the delay has no effect. To remove an object,
    // a script has to use the form with one argument.
    GameObjectUtil::Destroy(ToObject<GameObject>(L, 1), Check<float>(L, 2));
    return 0;
}
// Destroy(obj) has no number and goes to DestroyAtFrameEnd, while Destroy(obj, 2) goes to
// DestroyAfter and leaves the object in place. The row that asks for more stands in front of the
// any row; keep that order when adding another.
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
    // The object may be absent but the layer may not: ToObject yields null for a nil start, while
    // Check<int> has no default to fall back on.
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

// The overloads of a fade (canvas group or graphic) and of a colour (graphic or outline).
constexpr Overload GameObjectUtil_AppendFade_OVERLOADS[] = {
    {"Tween.Sequence, UI.CanvasGroup, number, number",
     RAW<static_cast<void (*)(const Seq&, uikit::CanvasGroup*, float, float)>(&GameObjectUtil::AppendFade)>},
    {"Tween.Sequence, UI.Graphic, number, number",
     RAW<static_cast<void (*)(const Seq&, uikit::Graphic*, float, float)>(&GameObjectUtil::AppendFade)>},
};
// JoinFade has two C++ versions, so its plain address does not name one function. The static_cast
// picks a version by its full parameter list, which RAW needs as its template argument. The
// signature text beside it has to describe the same parameters in the same order, since the
// compiler does not compare the two.
constexpr Overload GameObjectUtil_JoinFade_OVERLOADS[] = {
    {"Tween.Sequence, UI.CanvasGroup, number, number",
     RAW<static_cast<void (*)(const Seq&, uikit::CanvasGroup*, float, float)>(&GameObjectUtil::JoinFade)>},
    {"Tween.Sequence, UI.Graphic, number, number",
     RAW<static_cast<void (*)(const Seq&, uikit::Graphic*, float, float)>(&GameObjectUtil::JoinFade)>},
};
using GraphicColor = void (*)(const Seq&, uikit::Graphic*, float, float, float, float, float);
using OutlineColor = void (*)(const Seq&, uikit::Outline*, float, float, float, float, float);
// Shared by the append and join tables, so that both accept the same arguments. The five numbers
// are red, green, blue, alpha and time: a call ending in 1, 0, 0, 1, 0.5 asks for r 1, g 0, b 0, a
// 1 over a time of 0.5.
constexpr const char* GRAPHIC_COLOR = "Tween.Sequence, UI.Graphic, number, number, number, number, number";
constexpr const char* OUTLINE_COLOR = "Tween.Sequence, UI.Outline, number, number, number, number, number";
constexpr Overload GameObjectUtil_AppendColor_OVERLOADS[] = {
    {GRAPHIC_COLOR, RAW<static_cast<GraphicColor>(&GameObjectUtil::AppendColor)>},
    {OUTLINE_COLOR, RAW<static_cast<OutlineColor>(&GameObjectUtil::AppendColor)>},
};
// Each text must stand with the cast of the same target type, GRAPHIC_COLOR with GraphicColor and
// OUTLINE_COLOR with OutlineColor. A mixed pair would still compile, and a function would then be
// chosen for a target it does not take.
constexpr Overload GameObjectUtil_JoinColor_OVERLOADS[] = {
    {GRAPHIC_COLOR, RAW<static_cast<GraphicColor>(&GameObjectUtil::JoinColor)>},
    {OUTLINE_COLOR, RAW<static_cast<OutlineColor>(&GameObjectUtil::JoinColor)>},
};
// Without a sequence the target moves up to argument 1 and the time to argument 6, so the shared
// colour texts do not fit and the signatures are written out.
constexpr Overload GameObjectUtil_DOColor_OVERLOADS[] = {
    {"UI.Graphic, number, number, number, number, number",
     RAW<static_cast<void (*)(uikit::Graphic*, float, float, float, float, float)>(&GameObjectUtil::DOColor)>},
    {"UI.Outline, number, number, number, number, number",
     RAW<static_cast<void (*)(uikit::Outline*, float, float, float, float, float)>(&GameObjectUtil::DOColor)>},
};
// GameObjectUtil.AppendShakeAnchorPos(seq, rect, time, strength?, vibrato?, randomness?,
// snapping?, fadeOut?): omitted values are 100, 10, 90, false, true
int GameObjectUtil_AppendShakeAnchorPos(lua_State* L) {
    // AppendShakeAnchorPos(seq, rect, 0.5) runs as time 0.5, strength 100, vibrato 10, randomness
    // 90, no snapping and fade-out on. Arguments go by position, so a script that wants to change
    // fadeOut alone still has to fill 4 to 7. Sequence, rect and time go through Check and have no
    // default.
    GameObjectUtil::AppendShakeAnchorPos(Check<Seq>(L, 1), Check<RectTransform*>(L, 2),
                                         Check<float>(L, 3), Opt<float>(L, 4, 100),
                                         Opt<int>(L, 5, 10), Opt<float>(L, 6, 90),
                                         Opt<bool>(L, 7, false), Opt<bool>(L, 8, true));
    return 0;
}
// GameObjectUtil.DOAnchorPos(anything, rect, x, y, time): the first argument is not used
int GameObjectUtil_DOAnchorPos(lua_State* L) {
    // Argument 1 is not read, but a script must still pass something there, as the rect is looked
    // for at 2. The null handed on is not dereferenced, because DOAnchorPos leaves that parameter
    // unnamed. DOAnchorPos(nil, rect, 10, 20, 0.5) tweens rect to (10, 20) over 0.5.
    GameObjectUtil::DOAnchorPos(nullptr, Check<RectTransform*>(L, 2), Check<float>(L, 3),
                                Check<float>(L, 4), Check<float>(L, 5));
    return 0;
}
// GameObjectUtil.Kill(back): does nothing
int GameObjectUtil_Kill(lua_State*) { return 0; }

// KEEL_LUA_FUNCTION takes the hand-written function named GameObjectUtil_ plus the operation, and
// KEEL_LUA_FUNCTION_OVERLOADS the table ending in _OVERLOADS, so those names must keep their
// pattern. BoundFunction builds the Lua function from the C++ signature and needs a name with one
// C++ version; an overloaded one such as AppendFade needs a table. The quoted text is what scripts
// call, so addScrollLisener and appendPunch must keep their spelling and case.
constexpr Member MEMBERS[] = {
    KEEL_LUA_FUNCTION_OVERLOADS(GameObjectUtil, GetChild),
    KEEL_LUA_FUNCTION(GameObjectUtil, GetTranChild),
    KEEL_LUA_FUNCTION(GameObjectUtil, GetGridController),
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
    // Scroll views.
    BoundFunction<&GameObjectUtil::SetScrollToEnd>("SetScrollToEnd"),
    BoundFunction<&GameObjectUtil::SetScrollBarValue>("SetScrollBarValue"),
    BoundFunction<&GameObjectUtil::addScrollLisener>("addScrollLisener"),
    // Sequences and their control.
    BoundFunction<&GameObjectUtil::CreateDOTween>("CreateDOTween"),
    BoundFunction<&GameObjectUtil::AppendCallback>("AppendCallback"),
    BoundFunction<&GameObjectUtil::AppendInterval>("AppendInterval"),
    BoundFunction<&GameObjectUtil::SetLoops>("SetLoops"),
    BoundFunction<&GameObjectUtil::Play>("Play"),
    BoundFunction<&GameObjectUtil::Pause>("Pause"),
    BoundFunction<&GameObjectUtil::IsPlaying>("IsPlaying"),
    BoundFunction<&GameObjectUtil::TweenKill>("TweenKill"),
    KEEL_LUA_FUNCTION(GameObjectUtil, Kill),
    // Sequence builders.
    KEEL_LUA_FUNCTION_OVERLOADS(GameObjectUtil, AppendFade),
    KEEL_LUA_FUNCTION_OVERLOADS(GameObjectUtil, JoinFade),
    KEEL_LUA_FUNCTION_OVERLOADS(GameObjectUtil, AppendColor),
    KEEL_LUA_FUNCTION_OVERLOADS(GameObjectUtil, JoinColor),
    BoundFunction<&GameObjectUtil::AppendDOAnchorPos>("AppendDOAnchorPos"),
    BoundFunction<&GameObjectUtil::AppendDOAnchorPos3D>("AppendDOAnchorPos3D"),
    BoundFunction<&GameObjectUtil::AppendDOAnchorPosX>("AppendDOAnchorPosX"),
    BoundFunction<&GameObjectUtil::JoinDOAnchorPosX>("JoinDOAnchorPosX"),
    BoundFunction<&GameObjectUtil::AppendDOAnchorPosY>("AppendDOAnchorPosY"),
    BoundFunction<&GameObjectUtil::JoinDOAnchorPosY>("JoinDOAnchorPosY"),
    BoundFunction<&GameObjectUtil::AppendDOScale>("AppendDOScale"),
    BoundFunction<&GameObjectUtil::JoinDOScale>("JoinDOScale"),
    BoundFunction<&GameObjectUtil::AppendDoMove>("AppendDoMove"),
    BoundFunction<&GameObjectUtil::JoinDoMove>("JoinDoMove"),
    BoundFunction<&GameObjectUtil::AppendDoLocalMove>("AppendDoLocalMove"),
    BoundFunction<&GameObjectUtil::JoinDoLocalMove>("JoinDoLocalMove"),
    BoundFunction<&GameObjectUtil::AppendDORotate>("AppendDORotate"),
    BoundFunction<&GameObjectUtil::JoinDORotate>("JoinDORotate"),
    BoundFunction<&GameObjectUtil::AppendJump>("AppendJump"),
    BoundFunction<&GameObjectUtil::JoinDOJump>("JoinDOJump"),
    BoundFunction<&GameObjectUtil::AppendJumpAnchorPos>("AppendJumpAnchorPos"),
    KEEL_LUA_FUNCTION(GameObjectUtil, AppendShakeAnchorPos),
    BoundFunction<&GameObjectUtil::JoinDOShakePosition>("JoinDOShakePosition"),
    BoundFunction<&GameObjectUtil::JoinDOShakeRotation>("JoinDOShakeRotation"),
    BoundFunction<&GameObjectUtil::JoinDOShakeScale>("JoinDOShakeScale"),
    BoundFunction<&GameObjectUtil::appendPunch>("appendPunch"),
    // Stand-alone tweens.
    KEEL_LUA_FUNCTION_OVERLOADS(GameObjectUtil, DOColor),
    KEEL_LUA_FUNCTION(GameObjectUtil, DOAnchorPos),
    BoundFunction<&GameObjectUtil::DOAnchorPosX>("DOAnchorPosX"),
    BoundFunction<&GameObjectUtil::DOAnchorPosY>("DOAnchorPosY"),
    BoundFunction<&GameObjectUtil::DOScale>("DOScale"),
    BoundFunction<&GameObjectUtil::JumpAnchorPos>("JumpAnchorPos"),
    // GameObjectUtil.To(start, to, duration, setter(value)) -> the tween
    BoundFunction<&GameObjectUtil::To>("To"),
};

}  // namespace

void RegisterGameObjectUtil(lua_State* L) {
    // MEMBERS is a constexpr array at namespace scope, so it outlives the Lua state it is
    // registered in. A new operation becomes visible to scripts through an entry there, with no
    // change here.
    RegisterClass<GameObjectUtil>(L, "GameObjectUtil", MEMBERS);
}

}  // namespace keel::shell
