#pragma once
// Conversions between C++ values and the Lua stack, used by bindings, references and delegates.
//
//   int Util_GetStrMd5(lua_State* L) {
//       std::string text = Check<std::string>(L, 1);   // ArgError when not a string
//       return Push(L, Md5(text));                       // Push returns the count pushed (1)
//   }
//
// Kinds: nil (nullptr), booleans, numbers, text (std::string, std::string_view, const char*),
// byte arrays (std::vector<uint8_t>, a Lua string), other arrays (std::vector<T>, a Lua
// sequence), value types (Vec2, Vec3, Quat, Color, Rect:
// Lua tables with fields, see docs/scripting.md), engine objects (T*, Handle<T>), shared
// objects (std::shared_ptr<T> of a registered class), optional values (std::optional<T>, nil
// for none); references and delegates add their own
// (lua_ref.h, delegate.h). A string_view from Check is valid while the value stays on the
// stack. Main thread only.

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/luahost/class_binding.h"
#include "platform/luahost/lua_error.h"

namespace keel::luahost {

class LuaRef;

// Stack<T>::Push(L, v) pushes one value; Stack<T>::Check(L, i) converts or throws ArgError.
template <class T, class Enable = void>
struct Stack;

template <class T>
int Push(lua_State* L, const T& value) {
    Stack<std::decay_t<T>>::Push(L, value);
    return 1;
}
inline int Push(lua_State* L, const char* text) {
    if (text) lua_pushstring(L, text); else lua_pushnil(L);
    return 1;
}

template <class T>
T Check(lua_State* L, int index) {
    return Stack<T>::Check(L, index);
}
// fallback when the argument is nil or absent.
template <class T>
T Opt(lua_State* L, int index, T fallback) {
    return lua_isnoneornil(L, index) ? fallback : Stack<T>::Check(L, index);
}

namespace detail {
// "<expected> expected, got <type or class>" for argument index.
[[noreturn]] void TypeError(lua_State* L, int index, const char* expected);
}  // namespace detail

template <>
struct Stack<std::nullptr_t> {
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

template <>
struct Stack<bool> {
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    static bool Check(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TBOOLEAN) detail::TypeError(L, i, "boolean");
        return lua_toboolean(L, i) != 0;
    }
};

namespace detail {
// Whether the integer part of n fits T. NaN, infinities and numbers beyond T have none
// (converting them is undefined). The bounds min - 1 and max + 1 are exact below 2^53; for
// int64_t, min - 1 rounds to min itself, which fits.
template <class T>
constexpr bool HasIntegerPart(lua_Number n) {
    using Limits = std::numeric_limits<T>;
    constexpr lua_Number min = static_cast<lua_Number>(Limits::min());
    constexpr lua_Number above = static_cast<lua_Number>(Limits::max() / 2 + 1) * 2;  // max + 1
    return (n > min - 1 || n == min) && n < above;
}
}  // namespace detail

// Integers take the number's integer part; a number without one in T's range is refused.
template <class T>
struct Stack<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static T Check(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TNUMBER) detail::TypeError(L, i, "number");
        const lua_Number n = lua_tonumber(L, i);
        if constexpr (std::is_integral_v<T>)
            if (!detail::HasIntegerPart<T>(n))
                throw ArgError(i, "number has no integer representation");
        return static_cast<T>(n);
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    static void Push(lua_State* L, T v) {
        lua_pushinteger(L, static_cast<lua_Integer>(static_cast<std::underlying_type_t<T>>(v)));
    }
    static T Check(lua_State* L, int i) {
        return static_cast<T>(Stack<std::underlying_type_t<T>>::Check(L, i));
    }
};

template <>
struct Stack<std::string_view> {
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    static std::string_view Check(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TSTRING) detail::TypeError(L, i, "string");
        size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        return {s, n};
    }
};

template <>
struct Stack<std::string> {
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static std::string Check(lua_State* L, int i) {
        return std::string(Stack<std::string_view>::Check(L, i));
    }
};

// Byte arrays travel as Lua strings (any bytes, zeros included).
template <>
struct Stack<std::vector<uint8_t>> {
    static void Push(lua_State* L, const std::vector<uint8_t>& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static std::vector<uint8_t> Check(lua_State* L, int i) {
        std::string_view s = Stack<std::string_view>::Check(L, i);
        return {s.begin(), s.end()};
    }
};

// Other arrays travel as Lua sequences (1-based tables), copied both ways.
template <class T>
struct Stack<std::vector<T>, std::enable_if_t<!std::is_same_v<T, uint8_t>>> {
    static void Push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (size_t i = 0; i < v.size(); ++i) {
            Stack<T>::Push(L, v[i]);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
    }
    static std::vector<T> Check(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TTABLE) detail::TypeError(L, i, "table");
        if (i < 0) i = lua_gettop(L) + i + 1;
        std::vector<T> out;
        for (int k = 1;; ++k) {
            lua_rawgeti(L, i, k);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                return out;
            }
            try {
                out.push_back(Stack<T>::Check(L, lua_gettop(L)));
            } catch (const ArgError& e) {  // name the table's place, not the element's
                lua_pop(L, 1);
                throw ArgError(i, "element #" + std::to_string(k) + ": " + e.what());
            }
            lua_pop(L, 1);
        }
    }
};

// Value types: a table with number fields; missing fields read as the type's default.
namespace detail {
void PushValueTable(lua_State* L, const char* type, std::initializer_list<std::pair<const char*, float>> fields);
float Field(lua_State* L, int index, const char* name, float fallback);
void CheckValueTable(lua_State* L, int index, const char* type);
}  // namespace detail

template <>
struct Stack<engine::Vec2> {
    static void Push(lua_State* L, engine::Vec2 v) { detail::PushValueTable(L, "Vec2", {{"x", v.x}, {"y", v.y}}); }
    static engine::Vec2 Check(lua_State* L, int i) {
        detail::CheckValueTable(L, i, "Engine.Vec2");
        return {detail::Field(L, i, "x", 0), detail::Field(L, i, "y", 0)};
    }
};
template <>
struct Stack<engine::Vec3> {
    static void Push(lua_State* L, engine::Vec3 v) {
        detail::PushValueTable(L, "Vec3", {{"x", v.x}, {"y", v.y}, {"z", v.z}});
    }
    static engine::Vec3 Check(lua_State* L, int i) {
        detail::CheckValueTable(L, i, "Engine.Vec3");
        return {detail::Field(L, i, "x", 0), detail::Field(L, i, "y", 0), detail::Field(L, i, "z", 0)};
    }
};
template <>
struct Stack<engine::Quat> {
    static void Push(lua_State* L, engine::Quat q) {
        detail::PushValueTable(L, "Quat", {{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}});
    }
    static engine::Quat Check(lua_State* L, int i) {
        detail::CheckValueTable(L, i, "Engine.Quat");
        return {detail::Field(L, i, "x", 0), detail::Field(L, i, "y", 0), detail::Field(L, i, "z", 0),
                detail::Field(L, i, "w", 1)};
    }
};
template <>
struct Stack<engine::Color> {
    static void Push(lua_State* L, engine::Color c) {
        detail::PushValueTable(L, "Color", {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
    }
    static engine::Color Check(lua_State* L, int i) {
        detail::CheckValueTable(L, i, "Engine.Color");
        return {detail::Field(L, i, "r", 1), detail::Field(L, i, "g", 1), detail::Field(L, i, "b", 1),
                detail::Field(L, i, "a", 1)};
    }
};
template <>
struct Stack<engine::Rect> {
    static void Push(lua_State* L, engine::Rect r) {
        detail::PushValueTable(L, "Rect", {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
    }
    static engine::Rect Check(lua_State* L, int i) {
        detail::CheckValueTable(L, i, "Engine.Rect");
        return {detail::Field(L, i, "x", 0), detail::Field(L, i, "y", 0), detail::Field(L, i, "width", 0),
                detail::Field(L, i, "height", 0)};
    }
};

// Engine objects: nil for nullptr or a destroyed object; Check refuses both (use Opt for nil).
template <class T>
struct Stack<T*, std::enable_if_t<std::is_base_of_v<engine::Object, T>>> {
    static void Push(lua_State* L, T* object) { PushObject(L, object); }
    static T* Check(lua_State* L, int i) { return CheckObject<T>(L, i); }
};
template <class T>
struct Stack<engine::Handle<T>> {
    static void Push(lua_State* L, const engine::Handle<T>& h) { PushObject(L, h.Get()); }
    static engine::Handle<T> Check(lua_State* L, int i) { return engine::Handle<T>(CheckObject<T>(L, i)); }
};

// Optional values: nil for nullopt; Check gives nullopt for nil or absence.
template <class T>
struct Stack<std::optional<T>> {
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v) Stack<T>::Push(L, *v); else lua_pushnil(L);
    }
    static std::optional<T> Check(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return std::nullopt;
        return Stack<T>::Check(L, i);
    }
};

// Shared objects of registered classes (references and delegates specialise their own).
template <class T>
struct Stack<std::shared_ptr<T>, std::enable_if_t<!std::is_base_of_v<engine::Object, T> &&
                                                  !std::is_base_of_v<LuaRef, T>>> {
    static void Push(lua_State* L, const std::shared_ptr<T>& p) { PushShared(L, p); }
    static std::shared_ptr<T> Check(lua_State* L, int i) { return CheckShared<T>(L, i); }
};

}  // namespace keel::luahost
