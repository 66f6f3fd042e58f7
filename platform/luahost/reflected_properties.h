#pragma once
// Reflected properties: a bound component class's Lua properties taken from its reflection
// table, one read/write property per field flagged Script.
//
//   // Mover::Reflect: t.Field("speed", &Mover::m_Speed, Save | Clone | Dump | Script);
//   RegisterReflectedClass<Mover, ScriptComponent>(L, "Game.Mover", MOVER_METHODS);
//   -- Lua: mover.speed = 2; print(mover.speed)
//
// Values convert as their field kind says: numbers, booleans, texts, value types, enums as
// their numbers, references and assets as bound objects (nil for none). A value of the wrong
// kind, or an object of the wrong type, raises an argument error. T must be registered with the
// component registry first. Main thread only.

#include <span>
#include <vector>

#include "platform/engine/component_registry.h"
#include "platform/luahost/class_binding.h"

namespace keel::luahost {

namespace detail {
// Appends a getter and a setter to members for each Script field of type.
void AddReflectedMembers(const engine::ComponentType& type, std::vector<Member>& members);
}  // namespace detail

// RegisterClass<T, Base> with members plus the properties from T's reflection table.
template <class T, class Base = void>
void RegisterReflectedClass(lua_State* L, const char* luaName,
                            std::span<const Member> members = {}) {
    const engine::ComponentType* type = engine::ComponentRegistry::Instance().Find(typeid(T));
    if (!type) throw std::logic_error(std::string(luaName) + ": register the component first");
    std::vector<Member> all(members.begin(), members.end());
    detail::AddReflectedMembers(*type, all);
    RegisterClass<T, Base>(L, luaName, all);
}

}  // namespace keel::luahost
