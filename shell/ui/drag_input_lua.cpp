// The drag and press input components from Lua. Handler slots take Lua functions (nil empties
// a slot); the plain handlers become delegates, the script slots keep the function itself.
#include "shell/ui/drag_input_lua.h"

#include "platform/luahost/luahost.h"
#include "platform/luahost/reflected_properties.h"
#include "platform/uikit/event_list_lua.h"
#include "shell/ui/drag_input_components.h"
#include "shell/ui/repeat_press_event_trigger.h"
#include "shell/ui/ugui_for_drag.h"
#include "shell/ui/ui_drag_event.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;
using engine::GameObject;
using engine::Vec2;

// drag:IsSameMessage(other) -> whether the matching tags are equal
int UGUIForDrag_IsSameMessage(lua_State* L) {
    return Push(L, CheckObject<UGUIForDrag>(L, 1)->IsSameMessage(*CheckObject<UGUIForDrag>(L, 2)));
}
// drag.EndDragDelegate = function(v) end (v: the drop point in the canvas), or nil
int UGUIForDrag_set_EndDragDelegate(lua_State* L) {
    CheckObject<UGUIForDrag>(L, 1)->setEndDragDelegate(Opt<Vector2Delegate>(L, 2, nullptr));
    return 0;
}
constexpr Member UGUI_FOR_DRAG[] = {
    KEEL_LUA_METHOD(UGUIForDrag, IsSameMessage),
    KEEL_LUA_SET(UGUIForDrag, EndDragDelegate),
};

// UIDragEvent.Get(go) -> the object's UIDragEvent, added when it has none
int UIDragEvent_Get(lua_State* L) { return Push(L, UIDragEvent::Get(CheckObject<GameObject>(L, 1))); }
int UIDragEvent_ClearAllListener(lua_State* L) {
    CheckObject<UIDragEvent>(L, 1)->ClearAllListener();
    return 0;
}

// A plain handler slot: written with a function (or nil), not read back.
template <auto Slot>
int SetHandler(lua_State* L) {
    using Handler = std::remove_reference_t<decltype(std::declval<UIDragEvent&>().*Slot)>;
    CheckObject<UIDragEvent>(L, 1)->*Slot = Opt<Handler>(L, 2, nullptr);
    return 0;
}
// A script slot: the function itself, read and written.
template <auto Slot>
int GetScript(lua_State* L) {
    return Push(L, CheckObject<UIDragEvent>(L, 1)->*Slot);
}
template <auto Slot>
int SetScript(lua_State* L) {
    CheckObject<UIDragEvent>(L, 1)->*Slot = Check<std::shared_ptr<LuaFunction>>(L, 2);
    return 0;
}
template <lua_CFunction F>
constexpr Member Entry(MemberKind kind, const char* name) {
    return Member{kind, name, &Guard<&Balanced<F>>};
}
template <auto Slot>
constexpr Member HandlerSet(const char* name) {
    return Entry<&SetHandler<Slot>>(MemberKind::Set, name);
}

constexpr Member UI_DRAG_EVENT[] = {
    KEEL_LUA_FUNCTION(UIDragEvent, Get),
    KEEL_LUA_METHOD(UIDragEvent, ClearAllListener),
    HandlerSet<&UIDragEvent::OnDragbegin>("OnDragbegin"),
    HandlerSet<&UIDragEvent::OnDrags>("OnDrags"),
    HandlerSet<&UIDragEvent::OnDragend>("OnDragend"),
    HandlerSet<&UIDragEvent::OnClick>("OnClick"),
    Entry<&GetScript<&UIDragEvent::OnDragBeginWithEventData>>(MemberKind::Get, "OnDragBeginWithEventData"),
    Entry<&SetScript<&UIDragEvent::OnDragBeginWithEventData>>(MemberKind::Set, "OnDragBeginWithEventData"),
    Entry<&GetScript<&UIDragEvent::OnDragWithEventData>>(MemberKind::Get, "OnDragWithEventData"),
    Entry<&SetScript<&UIDragEvent::OnDragWithEventData>>(MemberKind::Set, "OnDragWithEventData"),
    Entry<&GetScript<&UIDragEvent::OnDragEndWithEventData>>(MemberKind::Get, "OnDragEndWithEventData"),
    Entry<&SetScript<&UIDragEvent::OnDragEndWithEventData>>(MemberKind::Set, "OnDragEndWithEventData"),
    Entry<&GetScript<&UIDragEvent::OnClickDownEvent>>(MemberKind::Get, "OnClickDownEvent"),
    Entry<&SetScript<&UIDragEvent::OnClickDownEvent>>(MemberKind::Set, "OnClickDownEvent"),
};

// trigger.onLongPress: the event list (AddListener, RemoveAllListeners ...)
constexpr Member REPEAT_PRESS[] = {
    uikit::EventsGet<&util::RepeatPressEventTrigger::onLongPress>("onLongPress"),
};

}  // namespace

void RegisterDragInputLua(lua_State* L) {
    RegisterDragInputComponents();
    RegisterReflectedClass<UGUIForDrag, uikit::BaseBehaviour>(L, "UGUIForDrag", UGUI_FOR_DRAG);
    RegisterReflectedClass<UIDragEvent, uikit::BaseBehaviour>(L, "UIDragEvent", UI_DRAG_EVENT);
    RegisterReflectedClass<util::RepeatPressEventTrigger, uikit::BaseBehaviour>(
        L, "util.RepeatPressEventTrigger", REPEAT_PRESS);
}

}  // namespace keel::shell
