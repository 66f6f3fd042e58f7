// Script bindings of the UI toolkit's core types and the engine's camera and screen.
#include "platform/uikit/uikit_lua.h"

namespace keel::uikit {

void RegisterUikitLua(lua_State*) {}

}  // namespace keel::uikit
