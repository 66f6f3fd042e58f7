#pragma once
// Event lists seen from Lua: a control's EventList<A...> as a userdata with AddListener(fn) -> id,
// RemoveListener(id), RemoveAllListeners(), Invoke(args...) and listenerCount. Any component's
// binding exposes its lists with EventsGet; RegisterControlsLua registers the list classes
// (UI.EventList, UI.EventListBool, UI.EventListFloat, UI.EventListString, UI.EventListVec2).
//
//   constexpr Member BUTTON[] = {EventsGet<&Button::onClick>("onClick")};
//   -- Lua: button.onClick:AddListener(function() print("pressed") end)
//
// Main thread only. The userdata holds the component by handle, never the list's lifetime.

#include <functional>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "platform/engine/component.h"
#include "platform/luahost/class_binding.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/delegate.h"
#include "platform/uikit/ui_event.h"

namespace keel::uikit {

// A script's hold on a control's event list: through the control's handle, so a list whose
// control is gone raises an error instead of reaching freed memory.
template <class... A>
struct ScriptEventList {
    engine::Handle<engine::Component> owner;
    EventList<A...>* list;

    ScriptEventList(engine::Component* c, EventList<A...>* l) : owner(c), list(l) {}
    EventList<A...>& Get() const {
        if (!owner) throw std::runtime_error("attempt to use a destroyed object's event list");
        return *list;
    }
};

// The Lua members of ScriptEventList<A...>: AddListener(fn) -> id, RemoveListener(id),
// RemoveAllListeners(), Invoke(args...), listenerCount.
template <class... A>
struct EventListBinding {
    using Self = ScriptEventList<A...>;

    static int AddListener(lua_State* L) {
        EventList<A...>& list = luahost::CheckShared<Self>(L, 1)->Get();
        return luahost::Push(L, list.AddListener(luahost::Check<std::function<void(A...)>>(L, 2)));
    }
    static int RemoveListener(lua_State* L) {
        luahost::CheckShared<Self>(L, 1)->Get().RemoveListener(luahost::Check<int>(L, 2));
        return 0;
    }
    static int RemoveAllListeners(lua_State* L) {
        luahost::CheckShared<Self>(L, 1)->Get().RemoveAllListeners();
        return 0;
    }
    template <size_t... I>
    static void InvokeWith([[maybe_unused]] lua_State* L, EventList<A...>& list, std::index_sequence<I...>) {
        std::tuple<A...> args{luahost::Check<A>(L, 2 + static_cast<int>(I))...};
        std::apply([&list](auto&&... a) { list.Invoke(a...); }, std::move(args));
    }
    static int Invoke(lua_State* L) {
        InvokeWith(L, luahost::CheckShared<Self>(L, 1)->Get(), std::index_sequence_for<A...>());
        return 0;
    }
    static int get_listenerCount(lua_State* L) {
        return luahost::Push(L, luahost::CheckShared<Self>(L, 1)->Get().listenerCount());
    }

    template <lua_CFunction F>
    static constexpr luahost::Member Entry(luahost::MemberKind kind, const char* name) {
        return luahost::Member{kind, name, &luahost::Guard<&luahost::Balanced<F>>};
    }
    static constexpr luahost::Member MEMBERS[] = {
        Entry<&AddListener>(luahost::MemberKind::Method, "AddListener"),
        Entry<&RemoveListener>(luahost::MemberKind::Method, "RemoveListener"),
        Entry<&RemoveAllListeners>(luahost::MemberKind::Method, "RemoveAllListeners"),
        Entry<&Invoke>(luahost::MemberKind::Method, "Invoke"),
        Entry<&get_listenerCount>(luahost::MemberKind::Get, "listenerCount"),
    };
    static void Register(lua_State* L, const char* luaName) {
        luahost::RegisterClass<Self>(L, luaName, MEMBERS);
    }
};

// A getter pushing the control's event list M.
template <auto M>
struct EventsOf;
template <class C, class... A, EventList<A...> C::*M>
struct EventsOf<M> {
    static int Get(lua_State* L) {
        C* control = luahost::CheckObject<C>(L, 1);
        return luahost::PushNew<ScriptEventList<A...>>(L, control, &(control->*M));
    }
};
template <auto M>
constexpr luahost::Member EventsGet(const char* name) {
    return luahost::Member{luahost::MemberKind::Get, name, &luahost::Guard<&luahost::Balanced<&EventsOf<M>::Get>>};
}

}  // namespace keel::uikit
