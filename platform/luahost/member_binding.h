#pragma once
// Member-table entries made straight from C++ members: the Lua wrapper is generated, each
// argument converted with Check<T> and the result with Push, as convert.h defines them.
//
//   constexpr Member MATERIAL[] = {
//       BoundMethod<&Material::HasProperty>("HasProperty"),         // m:HasProperty(name)
//       BoundGet<&Material::shaderName>("shaderName"),              // a getter: m.shaderName
//       BoundGet<&Transform::localScale>("localScale"),             // getter and setter: one
//       BoundSet<&Transform::setLocalScale>("localScale"),          //   property, two entries
//       BoundFunction<&AssetBundle::LoadFromFile>("LoadFromFile"),  // Cls.LoadFromFile(path)
//       BoundStaticGet<&LuaConst::luaDir>("luaDir"),                // a static variable
//   };
//
// Arguments are read from left to right, so the first bad one is the one named in the error.
// A member needing its own argument handling (optional arguments, ranges, several results)
// keeps a hand-written Cls_Name function and its KEEL_LUA_* entry. Main thread only.

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/luahost/class_binding.h"
#include "platform/luahost/convert.h"

namespace keel::luahost {
namespace detail {

// What a callable is: its class (void for free functions) and parameters.
template <class F>
struct Callable;
template <class R, class... A>
struct Callable<R (*)(A...)> {
    using Class = void;
    using Args = std::tuple<A...>;
};
template <class R, class... A>
struct Callable<R (*)(A...) noexcept> : Callable<R (*)(A...)> {};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...)> {
    using Class = C;
    using Args = std::tuple<A...>;
};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) const> : Callable<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) noexcept> : Callable<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) const noexcept> : Callable<R (C::*)(A...)> {};

// The class a member pointer belongs to: the self a method or property expects.
template <class M>
struct MemberClass;
template <class T, class C>
struct MemberClass<T C::*> {
    using type = C;
};

// Reads the arguments at first, first + 1, ... in order, calls call(args...) and pushes what it
// returns (nothing for void) while the arguments are still alive.
template <class Args, class Call, size_t... I>
int CallAndPush(lua_State* L, int first, Call&& call, std::index_sequence<I...>) {
    // A braced list is evaluated from left to right.
    std::tuple<std::decay_t<std::tuple_element_t<I, Args>>...> args{
        Check<std::decay_t<std::tuple_element_t<I, Args>>>(L, first + static_cast<int>(I))...};
    if constexpr (std::is_void_v<decltype(std::apply(call, std::move(args)))>) {
        std::apply(call, std::move(args));
        return 0;
    } else {
        return Push(L, std::apply(call, std::move(args)));
    }
}

// obj:F(args...) for a member function, Cls.F(args...) for a free or static one.
template <auto F, class Self>
int CallBound(lua_State* L) {
    using Args = typename Callable<decltype(F)>::Args;
    constexpr auto ARGS = std::make_index_sequence<std::tuple_size_v<Args>>();
    if constexpr (std::is_void_v<Self>) {
        return CallAndPush<Args>(
            L, 1, [](auto&&... a) -> decltype(auto) { return F(std::forward<decltype(a)>(a)...); },
            ARGS);
    } else {
        Self* self = CheckObject<Self>(L, 1);
        return CallAndPush<Args>(
            L, 2,
            [self](auto&&... a) -> decltype(auto) {
                return (self->*F)(std::forward<decltype(a)>(a)...);
            },
            ARGS);
    }
}

// A property read: a getter function of self, a data member of self, or a static variable.
template <auto G, class Self>
int GetBound(lua_State* L) {
    if constexpr (std::is_member_function_pointer_v<decltype(G)>)
        return Push(L, (CheckObject<Self>(L, 1)->*G)());
    else if constexpr (std::is_member_object_pointer_v<decltype(G)>)
        return Push(L, CheckObject<Self>(L, 1)->*G);
    else
        return Push(L, *G);
}

// A property write: a setter function of self, a data member of self, or a static variable.
// The value is at 2 for a member of self, at 1 for a static variable.
template <auto S, class Self>
int SetBound(lua_State* L) {
    if constexpr (std::is_member_function_pointer_v<decltype(S)>) {
        using Params = typename Callable<decltype(S)>::Args;
        static_assert(std::tuple_size_v<Params> == 1, "a setter takes the value only");
        using Value = std::decay_t<std::tuple_element_t<0, Params>>;
        Self* self = CheckObject<Self>(L, 1);
        (self->*S)(Check<Value>(L, 2));
    } else if constexpr (std::is_member_object_pointer_v<decltype(S)>) {
        using Value = std::decay_t<decltype(std::declval<Self&>().*S)>;
        Self* self = CheckObject<Self>(L, 1);
        self->*S = Check<Value>(L, 2);
    } else {
        *S = Check<std::decay_t<decltype(*S)>>(L, 1);
    }
    return 0;
}

template <lua_CFunction F>
constexpr Member Entry(MemberKind kind, const char* name) {
    return Member{kind, name, &Guard<&Balanced<F>>};
}

}  // namespace detail

// Self is the class Lua code must pass as self; it defaults to the class that declares the
// member and may be a class derived from it.
template <auto F, class Self = typename detail::Callable<decltype(F)>::Class>
constexpr Member BoundMethod(const char* name) {
    static_assert(!std::is_void_v<Self>, "BoundMethod takes a member function");
    return detail::Entry<&detail::CallBound<F, Self>>(MemberKind::Method, name);
}
template <auto F>
constexpr Member BoundFunction(const char* name) {
    static_assert(std::is_void_v<typename detail::Callable<decltype(F)>::Class>,
                  "BoundFunction takes a free or static function");
    return detail::Entry<&detail::CallBound<F, void>>(MemberKind::Function, name);
}
template <auto G, class Self = typename detail::MemberClass<decltype(G)>::type>
constexpr Member BoundGet(const char* name) {
    return detail::Entry<&detail::GetBound<G, Self>>(MemberKind::Get, name);
}
template <auto S, class Self = typename detail::MemberClass<decltype(S)>::type>
constexpr Member BoundSet(const char* name) {
    return detail::Entry<&detail::SetBound<S, Self>>(MemberKind::Set, name);
}
// A static variable, or a function of no arguments for a read-only value (Time.frameCount).
template <auto G>
constexpr Member BoundStaticGet(const char* name) {
    if constexpr (std::is_pointer_v<decltype(G)> &&
                  !std::is_function_v<std::remove_pointer_t<decltype(G)>>)
        return detail::Entry<&detail::GetBound<G, void>>(MemberKind::StaticGet, name);
    else
        return detail::Entry<&detail::CallBound<G, void>>(MemberKind::StaticGet, name);
}
// A static variable, or a function taking the value.
template <auto S>
constexpr Member BoundStaticSet(const char* name) {
    if constexpr (std::is_pointer_v<decltype(S)> &&
                  !std::is_function_v<std::remove_pointer_t<decltype(S)>>)
        return detail::Entry<&detail::SetBound<S, void>>(MemberKind::StaticSet, name);
    else
        return detail::Entry<&detail::CallBound<S, void>>(MemberKind::StaticSet, name);
}

}  // namespace keel::luahost
