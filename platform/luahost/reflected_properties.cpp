// Reflected properties: one getter and one setter serve every Script field, finding the field
// by the property's name in the component's reflection table.
#include "platform/luahost/reflected_properties.h"

#include <variant>

#include "platform/luahost/convert.h"

namespace keel::luahost {
namespace {

using engine::FieldInfo;
using engine::FieldKind;
using engine::FieldValue;

// The Script field named at nameIndex of the component at 1.
const FieldInfo& ScriptField(lua_State* L, const engine::Component& c, int nameIndex) {
    const char* name = lua_tostring(L, nameIndex);
    const engine::ComponentType* type = engine::ComponentRegistry::Instance().TypeOf(c);
    const FieldInfo* field = type && name ? type->FindField(name) : nullptr;
    if (!field || !field->Has(engine::Script))
        throw std::logic_error(std::string("no script property '") + (name ? name : "?") + "'");
    return *field;
}

FieldValue CheckValue(lua_State* L, int i, const FieldInfo& field) {
    switch (field.kind()) {
        case FieldKind::Bool:
            return Check<bool>(L, i);
        case FieldKind::Int:
        case FieldKind::Enum:
            return Check<int32_t>(L, i);
        case FieldKind::Float:
            return Check<float>(L, i);
        case FieldKind::String:
            return Check<std::string>(L, i);
        case FieldKind::Vec2:
            return Check<engine::Vec2>(L, i);
        case FieldKind::Vec3:
            return Check<engine::Vec3>(L, i);
        case FieldKind::Quat:
            return Check<engine::Quat>(L, i);
        case FieldKind::Color:
            return Check<engine::Color>(L, i);
        case FieldKind::Reference:
        case FieldKind::Asset:
            return lua_isnil(L, i) ? nullptr : CheckObject<engine::Object>(L, i);
        case FieldKind::Curve:
            break;  // curves are never script properties
    }
    return nullptr;
}

// Getters see self at 1 and the property name at 2.
int ReflectedGet(lua_State* L) {
    engine::Component* c = CheckObject<engine::Component>(L, 1);
    FieldValue value = ScriptField(L, *c, 2).Get(*c);
    return std::visit(
        [L](const auto& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, engine::Object*>)
                PushObject(L, v);
            else
                Push(L, v);
            return 1;
        },
        value);
}

// Setters see self at 1, the value at 2 and the property name at 3.
int ReflectedSet(lua_State* L) {
    engine::Component* c = CheckObject<engine::Component>(L, 1);
    const FieldInfo& field = ScriptField(L, *c, 3);
    std::string error = field.Set(*c, CheckValue(L, 2, field));
    if (!error.empty()) throw ArgError(2, field.name() + ": " + error);
    return 0;
}

}  // namespace

namespace detail {

void AddReflectedMembers(const engine::ComponentType& type, std::vector<Member>& members) {
    for (const FieldInfo* f : type.fields()) {
        if (!f->Has(engine::Script)) continue;
        members.push_back({MemberKind::Get, f->name().c_str(), &Guard<&ReflectedGet>});
        members.push_back({MemberKind::Set, f->name().c_str(), &Guard<&ReflectedSet>});
    }
}

}  // namespace detail
}  // namespace keel::luahost
