// RegisterEngineTypes: the engine type bindings, base classes first.
#include "platform/luahost/engine_types.h"

#include "platform/luahost/host_internal.h"

namespace keel::luahost {

void RegisterEngineTypes(lua_State* L) {
    detail::RegisterSceneTypes(L);
    detail::RegisterApplicationTypes(L);
    detail::RegisterAssetTypes(L);
    detail::RegisterAudioTypes(L);
    detail::RegisterEffectTypes(L);
}

}  // namespace keel::luahost
