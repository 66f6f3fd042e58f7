// Engine.ParticleSystem, Engine.ParticleDrawer and Engine.MeshDrawer from Lua: the particle
// settings as properties, playback, and the drawers' materials.
#include "platform/engine/drawers.h"
#include "platform/engine/effects.h"
#include "platform/luahost/host_internal.h"
#include "platform/luahost/luahost.h"
#include "platform/luahost/reflected_properties.h"

namespace keel::luahost::detail {
namespace {

using engine::MeshDrawer;
using engine::ParticleDrawer;
using engine::ParticleSystem;

// ps:Play([withChildren]), ps:Stop([withChildren]), ps:Clear([withChildren])
template <void (ParticleSystem::*Op)(bool)>
int ParticleSystem_Each(lua_State* L) {
    (CheckObject<ParticleSystem>(L, 1)->*Op)(Opt<bool>(L, 2, true));
    return 0;
}
template <void (ParticleSystem::*Op)(bool)>
constexpr Member Each(const char* name) {
    return Member{MemberKind::Method, name, &Guard<&Balanced<&ParticleSystem_Each<Op>>>};
}
constexpr Member PARTICLE_SYSTEM[] = {
    Each<&ParticleSystem::Play>("Play"),
    Each<&ParticleSystem::Stop>("Stop"),
    Each<&ParticleSystem::Clear>("Clear"),
    BoundMethod<&ParticleSystem::Emit>("Emit"),  // ps:Emit(count)
    BoundGet<&ParticleSystem::isPlaying>("isPlaying"),
    BoundGet<&ParticleSystem::particleCount>("particleCount"),
};

// drawer.commonMaterial (rw), drawer.ownMaterial (made on first read), currentMaterial
constexpr Member PARTICLE_DRAWER[] = {
    BoundGet<&ParticleDrawer::commonMaterial>("commonMaterial"),
    BoundSet<&ParticleDrawer::setCommonMaterial>("commonMaterial"),
    BoundGet<&ParticleDrawer::OwnMaterial>("ownMaterial"),
    BoundGet<&ParticleDrawer::commonTrailMaterial>("commonTrailMaterial"),
    BoundSet<&ParticleDrawer::setCommonTrailMaterial>("commonTrailMaterial"),
    BoundGet<&ParticleDrawer::OwnTrailMaterial>("ownTrailMaterial"),
    BoundGet<&ParticleDrawer::currentMaterial>("currentMaterial"),
};
constexpr Member MESH_DRAWER[] = {
    BoundGet<&MeshDrawer::commonMaterial>("commonMaterial"),
    BoundSet<&MeshDrawer::setCommonMaterial>("commonMaterial"),
    BoundGet<&MeshDrawer::OwnMaterial>("ownMaterial"),
    BoundGet<&MeshDrawer::currentMaterial>("currentMaterial"),
};

}  // namespace

void RegisterEffectTypes(lua_State* L) {
    RegisterReflectedClass<ParticleSystem, engine::ScriptComponent>(L, "Engine.ParticleSystem",
                                                                    PARTICLE_SYSTEM);
    RegisterClass<ParticleDrawer, engine::Behaviour>(L, "Engine.ParticleDrawer", PARTICLE_DRAWER);
    RegisterClass<MeshDrawer, engine::Behaviour>(L, "Engine.MeshDrawer", MESH_DRAWER);
}

}  // namespace keel::luahost::detail
