#pragma once
// Class binding: C++ classes seen from Lua as userdata with metatables.
//
// A class registers once per state from one constexpr member table that sits in its binding
// file (x_lua.cpp, beside x.cpp). Each entry names the Lua member and the C++ function at once:
//
//   int Transform_Find(lua_State* L) {            // self is argument 1
//       return Push(L, CheckObject<Transform>(L, 1)->Find(Check<std::string>(L, 2)));
//   }
//   constexpr Member METHODS[] = {KEEL_LUA_METHOD(Transform, Find)};
//   void RegisterTransform(lua_State* L) {
//       RegisterClass<Transform, Component>(L, "Engine.Transform", METHODS);
//   }
//
// Engine objects (derived from engine::Object) are held as Handle<T>: once destroyed they answer
// IsNull(obj) == true, and property access or a method call raises "attempt to use a destroyed
// object". Other classes are held by shared_ptr, shared between C++ and Lua; a constructor
// makes them with PushNew<T>(L, args...). One userdata per object per state, cached weakly.
// Register a base before its derived classes; registering a class again adds members. Main
// thread only.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <type_traits>
#include <typeinfo>

extern "C" {
#include <lua.h>
}

#include "platform/engine/object.h"
#include "platform/luahost/lua_error.h"

namespace keel::luahost {

enum class MemberKind : uint8_t {
    Method,     // obj:Name(...) and Class.Name(obj, ...)
    Function,   // Class.Name(...)
    Get,        // obj.name; the getter sees self at 1 (the name at 2)
    Set,        // obj.name = v; the setter sees self at 1, the value at 2 (the name at 3)
    StaticGet,  // Class.name; the getter sees an empty stack
    StaticSet,  // Class.name = v; the setter sees the value at 1 (the name at 2)
};

// One candidate of an overloaded member. signature lists the argument kinds after self,
// comma-separated: number, string, boolean, table, function, nil, any, or a registered class
// name (that class or a derived one); a trailing "?" also accepts nil or absence. The first
// candidate whose kinds match is called.
struct Overload {
    const char* signature;
    lua_CFunction fn;  // called inside the guard
};

struct Member {
    MemberKind kind;
    const char* name;
    lua_CFunction fn;  // already guarded (the macros do it); nullptr for an overload set
    const Overload* overloads = nullptr;
    size_t overloadCount = 0;
};

namespace detail {
// Checking builds: a bound function that leaves the stack other than as it found it plus its
// results raises an error naming what it left.
#if !defined(NDEBUG) || defined(KEEL_LUA_STACK_CHECK)
inline constexpr bool STACK_CHECK = true;
#else
inline constexpr bool STACK_CHECK = false;
#endif
// Throws std::logic_error unless the stack holds before + results values.
void CheckStackBalance(lua_State* L, int before, int results);
}  // namespace detail

// F with the stack-balance check of checking builds; F itself otherwise.
template <lua_CFunction F>
int Balanced(lua_State* L) {
    if constexpr (detail::STACK_CHECK) {
        const int before = lua_gettop(L);
        const int results = F(L);
        detail::CheckStackBalance(L, before, results);
        return results;
    } else {
        return F(L);
    }
}

// The entries of a member table. A function for Cls and Name is called Cls_Name; getters and
// setters Cls_get_name and Cls_set_name; an overload set is the array Cls_Name_OVERLOADS.
// member_binding.h makes entries straight from C++ members instead.
#define KEEL_LUA_MEMBER_(kind, name, fn)                             \
    ::keel::luahost::Member {                                        \
        ::keel::luahost::MemberKind::kind, name,                     \
            &::keel::luahost::Guard<&::keel::luahost::Balanced<&fn>> \
    }
#define KEEL_LUA_METHOD(Cls, Name) KEEL_LUA_MEMBER_(Method, #Name, Cls##_##Name)
#define KEEL_LUA_FUNCTION(Cls, Name) KEEL_LUA_MEMBER_(Function, #Name, Cls##_##Name)
#define KEEL_LUA_GET(Cls, Name) KEEL_LUA_MEMBER_(Get, #Name, Cls##_get_##Name)
#define KEEL_LUA_SET(Cls, Name) KEEL_LUA_MEMBER_(Set, #Name, Cls##_set_##Name)
#define KEEL_LUA_STATIC_GET(Cls, Name) KEEL_LUA_MEMBER_(StaticGet, #Name, Cls##_get_##Name)
#define KEEL_LUA_STATIC_SET(Cls, Name) KEEL_LUA_MEMBER_(StaticSet, #Name, Cls##_set_##Name)
#define KEEL_LUA_OVERLOADS_(kind, Cls, Name)                                            \
    ::keel::luahost::Member {                                                           \
        ::keel::luahost::MemberKind::kind, #Name, nullptr, Cls##_##Name##_OVERLOADS,    \
            std::size(Cls##_##Name##_OVERLOADS)                                         \
    }
#define KEEL_LUA_METHOD_OVERLOADS(Cls, Name) KEEL_LUA_OVERLOADS_(Method, Cls, Name)
#define KEEL_LUA_FUNCTION_OVERLOADS(Cls, Name) KEEL_LUA_OVERLOADS_(Function, Cls, Name)

struct EnumValue {
    const char* name;
    int value;
};

namespace detail {

struct ClassInfo;
struct SharedIndex;

int NextTypeSlot();
// A process-wide number per C++ type, used to find its class in any state.
template <class T>
int TypeSlot() {
    static const int slot = NextTypeSlot();
    return slot;
}

constexpr uint32_t BOX_MAGIC = 0x6b65656c;  // "keel"

// The userdata of one bound object. The leading fields are all a call needs to resolve its
// self: the class, the object as that class, and for engine objects the handle that says
// whether the object still exists (pointer is used only while it does).
struct Box {
    uint32_t magic = BOX_MAGIC;
    int slot;                               // cls->slot
    void* pointer;                          // the object as class cls
    engine::Handle<engine::Object> handle;  // engine classes
    bool engineObject;
    bool cached;        // in the state's identity cache (see PushNew)
    int cacheSlot = 0;  // shared classes: the box's place in that cache
    const ClassInfo* cls;
    SharedIndex* index = nullptr;  // shared classes, once cached
    std::shared_ptr<void> owner;   // shared classes
};

// The bound object's userdata at index, or nullptr for any other value. The size test comes
// before the magic is read, so no other userdata is read past its end.
inline Box* ToBox(lua_State* L, int index) {
    void* p = lua_touserdata(L, index);  // nullptr unless a (full or light) userdata
    if (!p || lua_objlen(L, index) != sizeof(Box)) return nullptr;  // light userdata: 0
    auto* box = static_cast<Box*>(p);
    return box->magic == BOX_MAGIC ? box : nullptr;
}

// The object as class slot when the box holds exactly that class and the object is alive:
// the common case, a method's self.
inline void* ExactPointer(const Box* box, int slot) {
    if (box->slot != slot || (box->engineObject && !box->handle.Get())) return nullptr;
    return box->pointer;
}

struct ClassDescription {
    const char* luaName;
    int slot;
    int baseSlot;  // -1: no base
    bool engineObject;
    const std::type_info* type;
    void* (*toBase)(void*);               // pointer as this class -> pointer as the base class
    void* (*fromObject)(engine::Object*);  // engine classes: Object* -> pointer as this class
    bool (*isInstance)(engine::Object*);   // engine classes: dynamic type test
};

void RegisterClass(lua_State* L, const ClassDescription& desc, std::span<const Member> members);

// The object at index as class slot, or nullptr. *destroyed tells a dead engine object apart.
void* ToPointer(lua_State* L, int index, int slot, bool* destroyed);
// As ToPointer, but throws ArgError naming the expected class.
void* CheckPointer(lua_State* L, int index, int slot);

void PushEngineObject(lua_State* L, engine::Object* object, int slot);
// Pushes the shared object's userdata, the one it already has in this state if any.
void PushShared(lua_State* L, std::shared_ptr<void> owner, void* pointer, int slot);
// Pushes a new userdata for an object no other userdata can hold, leaving it out of the
// identity cache; CacheShared adds it once C++ takes an owner back.
void PushNewShared(lua_State* L, std::shared_ptr<void> owner, void* pointer, int slot);
void CacheShared(lua_State* L, int index, Box* box);

// The Lua name of the class registered for slot, or "object".
const char* ClassName(lua_State* L, int slot);
// Whether the userdata at index is a bound object; its class name when it is.
const char* BoundClassName(lua_State* L, int index);

}  // namespace detail

// Registers T under the dotted Lua name ("Engine.GameObject"), below Base (void for none).
template <class T, class Base = void>
void RegisterClass(lua_State* L, const char* luaName, std::span<const Member> members) {
    constexpr bool engineObject = std::is_base_of_v<engine::Object, T>;
    detail::ClassDescription desc{
        luaName, detail::TypeSlot<T>(), -1, engineObject, &typeid(T), nullptr, nullptr, nullptr};
    if constexpr (!std::is_void_v<Base>) {
        static_assert(std::is_base_of_v<Base, T>, "Base must be a base class of T");
        desc.baseSlot = detail::TypeSlot<Base>();
        desc.toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
    }
    if constexpr (engineObject) {
        desc.fromObject = [](engine::Object* o) -> void* { return static_cast<T*>(o); };
        desc.isInstance = [](engine::Object* o) { return dynamic_cast<T*>(o) != nullptr; };
    }
    detail::RegisterClass(L, desc, members);
}

// A table of named numbers under a dotted Lua name ("Engine.LogType"); registering the name
// again adds values.
void RegisterEnum(lua_State* L, const char* luaName, std::initializer_list<EnumValue> values);
void RegisterEnum(lua_State* L, const char* luaName, std::span<const EnumValue> values);
// Plain functions in a table under a dotted Lua name (created when absent).
void RegisterFunctions(lua_State* L, const char* luaName, std::span<const Member> functions);

// True for nil, nothing, or a bound engine object that has been destroyed (Lua: IsNull(x)).
bool IsNullObject(lua_State* L, int index);

// The live object of class T (or derived) at index; throws ArgError when it is anything else,
// nil or destroyed. The pointer is borrowed for the call. Always inlined: it is every bound
// method's self check, and its slow path is a call already.
template <class T>
[[gnu::always_inline]] inline T* CheckObject(lua_State* L, int index) {
    const int slot = detail::TypeSlot<T>();
    if (const detail::Box* box = detail::ToBox(L, index))
        if (void* p = detail::ExactPointer(box, slot)) return static_cast<T*>(p);
    return static_cast<T*>(detail::CheckPointer(L, index, slot));  // a base class, or an error
}
// As CheckObject, but nullptr instead of an error.
template <class T>
T* ToObject(lua_State* L, int index) {
    bool destroyed = false;
    return static_cast<T*>(detail::ToPointer(L, index, detail::TypeSlot<T>(), &destroyed));
}
// The shared owner of a shared-class object; throws ArgError when it is not one.
template <class T>
std::shared_ptr<T> CheckShared(lua_State* L, int index) {
    T* object = CheckObject<T>(L, index);
    detail::Box* box = detail::ToBox(L, index);
    // C++ may push the object again from now on, so it must find this userdata.
    if (!box->cached) detail::CacheShared(L, index, box);
    return std::shared_ptr<T>(box->owner, object);  // no owner: an engine object
}

// Pushes the object's userdata (nil for nullptr). Engine objects are seen as their most derived
// registered class.
template <class T>
void PushObject(lua_State* L, T* object) {
    static_assert(std::is_base_of_v<engine::Object, T>, "use PushShared for other classes");
    detail::PushEngineObject(L, object, detail::TypeSlot<T>());
}
template <class T>
void PushShared(lua_State* L, std::shared_ptr<T> object) {
    T* raw = object.get();
    detail::PushShared(L, std::move(object), raw, detail::TypeSlot<T>());
}
// Makes a new shared T from args and pushes it; returns 1, like Push. The way for a
// constructor: `return PushNew<ByteBuffer>(L, std::move(data));`. Nothing else can hold the
// new object yet, so it skips the identity cache: about half the cost of pushing a shared_ptr.
template <class T, class... Args>
int PushNew(lua_State* L, Args&&... args) {
    std::shared_ptr<T> object = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = object.get();
    if constexpr (requires(T& t) { t.weak_from_this(); })  // may come back by shared_from_this
        detail::PushShared(L, std::move(object), raw, detail::TypeSlot<T>());
    else
        detail::PushNewShared(L, std::move(object), raw, detail::TypeSlot<T>());
    return 1;
}

}  // namespace keel::luahost
