// Particle systems and drawers from Lua: settings as properties, playback and the materials.
#include <gtest/gtest.h>

#include "platform/engine/drawers.h"
#include "platform/engine/effects.h"
#include "platform/engine/game_object.h"
#include "platform/luahost/engine_types.h"
#include "tests/platform/luahost/lua_fixture.h"

namespace keel::testing {
namespace {

class EffectsLua : public LuaTest {
protected:
    EffectsLua() {
        luahost::RegisterEngineTypes(L());
        fx = engine::GameObject::Create("Fx");
        particles = fx->AddComponent<engine::ParticleSystem>();
        drawer = fx->AddComponent<engine::ParticleDrawer>();
        luahost::PushObject(L(), fx);
        lua_setglobal(L(), "fx");
    }
    engine::GameObject* fx = nullptr;
    engine::ParticleSystem* particles = nullptr;
    engine::ParticleDrawer* drawer = nullptr;
};

TEST_F(EffectsLua, ScriptsConfigureAndPlayABurst) {
    Run(R"(
        ps = fx:GetComponent("ParticleSystem")
        ps.burst = 6
        ps.rate = 0
        ps.lifetime = 0.01  -- shorter than a frame
        ps:Play()
        ps:Emit(2)
    )");
    EXPECT_EQ(particles->m_Burst, 6);
    EXPECT_EQ(Eval<int>("ps.particleCount"), 8);
    EXPECT_TRUE(Eval<bool>("ps.isPlaying"));
    eng().Tick();  // older than their lifetime
    EXPECT_EQ(Eval<int>("ps.particleCount"), 0);
    Run("ps:Stop(false)");
    EXPECT_FALSE(particles->isPlaying());
}

TEST_F(EffectsLua, DrawersHandOutTheirOwnMaterialCopy) {
    engine::Material glow("glow", "Fx/Glow", nlohmann::json::object());
    drawer->setCommonMaterial(&glow);
    Run(R"(
        d = fx:GetComponent("ParticleDrawer")
        d.ownMaterial:SetFloat("_UseClipRect", 1)
    )");
    EXPECT_EQ(drawer->OwnMaterial()->GetFloat("_UseClipRect"), 1);
    EXPECT_FALSE(glow.HasProperty("_UseClipRect"));
    EXPECT_EQ(Eval<std::string>("d.commonMaterial.name"), "glow");
    EXPECT_EQ(Eval<std::string>("d.currentMaterial.name"), "glow (own)");
}

}  // namespace
}  // namespace keel::testing
