// Tween.PropertyTween for scripts: reflected fields plus the play controls.
#include "platform/tween/property_tween_lua.h"

#include <vector>

#include "platform/luahost/luahost.h"
#include "platform/luahost/reflected_properties.h"
#include "platform/tween/property_tween.h"

namespace keel::tween {
namespace {

using namespace keel::luahost;

// Gives scripts the tween component as one class and one enum. The table pairs each script name
// with a C++ member function at compile time. The register function rebuilds the tweened-property
// names as host enum values, registers that enum, then registers the class with this table.
constexpr Member PROPERTY_TWEEN[] = {
    BoundMethod<&PropertyTween::Play>("Play"),
    BoundMethod<&PropertyTween::Pause>("Pause"),
    BoundMethod<&PropertyTween::Restart>("Restart"),
    BoundMethod<&PropertyTween::IsPlaying>("IsPlaying"),
};

}  // namespace

void RegisterPropertyTweenLua(lua_State* L) {
    RegisterPropertyTween();
    std::vector<EnumValue> properties;
    // The host takes its own EnumValue type, so each name and value pair is carried over before
    // the span is made.
    for (const engine::EnumName& n : TWEENED_PROPERTY_NAMES)
        properties.push_back({n.name, n.value});
    RegisterEnum(L, "Tween.TweenedProperty", std::span<const EnumValue>(properties));
    RegisterReflectedClass<PropertyTween, engine::ScriptComponent>(L, "Tween.PropertyTween",
                                                                   PROPERTY_TWEEN);
}

}  // namespace keel::tween
