// The tween components from Lua. A callback argument may be nil or absent (no callback); a
// Lua error inside one is logged and loses that call.
#include "shell/ui/tween_components_lua.h"

#include "platform/luahost/luahost.h"
#include "platform/luahost/reflected_properties.h"
#include "platform/tween/property_tween_lua.h"
#include "shell/ui/tween_animation_util.h"
#include "shell/ui/tween_color.h"
#include "shell/ui/tween_components.h"
#include "shell/ui/tween_position.h"
#include "shell/ui/tween_rotate.h"
#include "shell/ui/tween_scale.h"
#include "shell/ui/ugui_do_scale.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;

// Exposes the tween components to Lua as reflected classes, each with a member table for its
// methods and, where it has one, its current tween or sequence. The family classes share the
// FAMILY template, while UGUIDoScale and TweenAnimationUtil have tables of their own.
// RegisterTweenComponentsLua first fills the engine's registry, then registers PropertyTween's Lua
// side and then these classes. PushOrNil turns an empty shared pointer into nil, so scripts can
// test for a missing tween.
template <class T>
void PushOrNil(lua_State* L, const std::shared_ptr<T>& object) {
    if (object)
        PushShared<T>(L, object);
    else
        lua_pushnil(L);
}

// tween:PlayForaward([func]) / tween:PlayBackAnim([func])
template <class T, void (TweenFamily::*Play)(TweenFamily::Callback)>
int PlayWith(lua_State* L) {
    (CheckObject<T>(L, 1)->*Play)(Opt<TweenFamily::Callback>(L, 2, nullptr));
    // The return value of a Lua C function is its number of results, so playing gives the script
    // nothing back.
    return 0;
}
// tween.tw -> the last tween built (a Tween.Tween), or nil
template <class T>
int GetTw(lua_State* L) {
    // Naming tween::Tween fixes the type that the script sees, whatever more specific tween the
    // pointer holds.
    PushOrNil<tween::Tween>(L, CheckObject<T>(L, 1)->tw);
    return 1;
}
// One table for each T, because the entries check argument 1 against the concrete class. The play
// functions are TweenFamily member pointers, which C++ can apply to a derived T.
template <class T>
constexpr Member FAMILY[] = {
    detail::Entry<&PlayWith<T, &TweenFamily::PlayForaward>>(MemberKind::Method, "PlayForaward"),
    detail::Entry<&PlayWith<T, &TweenFamily::PlayBackAnim>>(MemberKind::Method, "PlayBackAnim"),
    detail::Entry<&GetTw<T>>(MemberKind::Get, "tw"),
};

// pulse.quence -> the running sequence (a Tween.Sequence), or nil
int UGUIDoScale_get_quence(lua_State* L) {
    PushOrNil<tween::Sequence>(L, CheckObject<UGUIDoScale>(L, 1)->quence);
    return 1;
}
// `quence` has a hand-written getter because it may be empty and is pushed as a shared object; the
// two methods need only the generic binding.
constexpr Member DO_SCALE[] = {
    BoundMethod<&UGUIDoScale::ShowAnim>("ShowAnim"),
    BoundMethod<&UGUIDoScale::updateInfo>("updateInfo"),
    detail::Entry<&UGUIDoScale_get_quence>(MemberKind::Get, "quence"),
};

// DORest takes a boolean and putTempDuration a number of seconds. loadTempDuration returns a
// number, never nil, even without a PropertyTween.
constexpr Member ANIMATION_UTIL[] = {
    BoundMethod<&TweenAnimationUtil::DOPlay>("DOPlay"),
    BoundMethod<&TweenAnimationUtil::DOPause>("DOPause"),
    BoundMethod<&TweenAnimationUtil::DORest>("DORest"),
    BoundMethod<&TweenAnimationUtil::putTempDuration>("putTempDuration"),
    BoundMethod<&TweenAnimationUtil::loadTempDuration>("loadTempDuration"),
};

template <class T>
void RegisterFamilyMember(lua_State* L, const char* name) {
    // FAMILY<T> is instantiated here, so another family class needs just one more call below,
    // besides its entry in RegisterTweenComponents.
    RegisterReflectedClass<T, uikit::BaseBehaviour>(L, name, FAMILY<T>);
}

}  // namespace

void RegisterTweenComponentsLua(lua_State* L) {
    // Repeating this is harmless, so it does not matter whether the components were registered
    // earlier.
    RegisterTweenComponents();
    tween::RegisterPropertyTweenLua(L);
    RegisterFamilyMember<TweenColor>(L, "TweenColor");
    RegisterFamilyMember<TweenPosition>(L, "TweenPosition");
    RegisterFamilyMember<TweenRotate>(L, "TweenRotate");
    RegisterFamilyMember<TweenScale>(L, "TweenScale");
    RegisterReflectedClass<UGUIDoScale, uikit::BaseBehaviour>(L, "UGUIDoScale", DO_SCALE);
    RegisterReflectedClass<TweenAnimationUtil, uikit::BaseBehaviour>(L, "TweenAnimationUtil",
                                                                     ANIMATION_UTIL);
}

}  // namespace keel::shell
