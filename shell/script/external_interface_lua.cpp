// ExternalInterface from Lua: texts as Lua strings, a null activity result as nil.
#include "shell/script/external_interface_lua.h"

#include "platform/luahost/luahost.h"
#include "shell/script/external_interface.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;

// Reading this property can create the persistent bridge object, since it goes through the same
// first-use path as the C++ callers.
int ExternalInterface_get_instance(lua_State* L) {
    PushObject(L, ExternalInterface::instance());
    return 1;
}

// The instance is a static property, read without parentheses, while the others are called on it
// with a colon. Envelope and ReceiveMessage are not offered to scripts; CallMethod and
// CallReturnMethod build the envelope for them.
constexpr Member MEMBERS[] = {
    KEEL_LUA_STATIC_GET(ExternalInterface, instance),
    BoundMethod<&ExternalInterface::CallMethod>("CallMethod"),
    BoundMethod<&ExternalInterface::CallReturnMethod>("CallReturnMethod"),
    BoundMethod<&ExternalInterface::CallNativeMethod>("CallNativeMethod"),
    BoundMethod<&ExternalInterface::CallNativeReturnMethod>("CallNativeReturnMethod"),
    BoundMethod<&ExternalInterface::OnSdkMessage>("OnSdkMessage"),
};

}  // namespace

void RegisterExternalInterface(lua_State* L) {
    RegisterClass<ExternalInterface, engine::ScriptComponent>(L, "ExternalInterface", MEMBERS);
}

}  // namespace keel::shell
