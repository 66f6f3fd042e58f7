// Particle systems simulate (bursts, steady emission, motion, fading, ageing out) and drawers
// keep common materials apart from their own copies.
#include "platform/engine/effects.h"

#include <gtest/gtest.h>

#include "platform/engine/drawers.h"
#include "platform/engine/game_object.h"
#include "tests/platform/engine/engine_fixture.h"

namespace {

using namespace keel::engine;

class ParticleTest : public keel::testing::EngineTest {
protected:
    ParticleTest() : EngineTest(0.1) {}
    ParticleSystem* MakeSystem() {
        auto* ps = GameObject::Create("Fx")->AddComponent<ParticleSystem>();
        ps->m_Rate = 0;
        ps->m_Lifetime = 0.55f;
        ps->m_Speed = 10;
        return ps;
    }
};

TEST_F(ParticleTest, BurstFliesOutAndAgesOut) {
    ParticleSystem* ps = MakeSystem();
    ps->m_Burst = 12;
    ps->m_Color = {1, 0.5f, 0, 1};
    ps->m_FadeOut = true;
    ps->Play();
    ASSERT_EQ(ps->particleCount(), 12);
    for (const Particle& p : ps->particles()) EXPECT_EQ(p.position, (Vec3{0, 0, 0}));

    eng().RunFrames(2);  // 0.2 s
    ASSERT_EQ(ps->particleCount(), 12);
    for (const Particle& p : ps->particles()) {
        EXPECT_NEAR(p.position.Length(), 2.0f, 1e-4f);  // speed 10 for 0.2 s
        EXPECT_EQ(p.position.z, 0);
        EXPECT_NEAR(p.color.a, 1 - 0.2f / 0.55f, 1e-4f);
        EXPECT_EQ(p.color.r, 1);
    }
    // Not every particle goes the same way.
    EXPECT_NE(ps->particles()[0].position, ps->particles()[1].position);

    eng().RunFrames(3);  // 0.5 s: still alive
    EXPECT_EQ(ps->particleCount(), 12);
    eng().RunFrames(1);  // 0.6 s: past their lifetime
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isPlaying());  // a looping system plays on with nothing to emit
}

TEST_F(ParticleTest, RateEmitsWhilePlayingAndStopsAfterTheDurationWithoutLoop) {
    ParticleSystem* ps = MakeSystem();
    ps->m_Rate = 15;  // 1.5 particles a frame
    ps->m_Lifetime = 10;
    ps->m_Loop = false;
    ps->m_Duration = 0.45f;
    ps->Play();
    eng().RunFrames(2);
    EXPECT_EQ(ps->particleCount(), 3);
    eng().RunFrames(10);  // emission ended at 0.45 s
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 6);

    ps->Play();  // a new cycle
    eng().RunFrames(2);
    EXPECT_EQ(ps->particleCount(), 9);
    ps->Stop();
    eng().RunFrames(2);
    EXPECT_EQ(ps->particleCount(), 9);  // stopped: no more, the live ones live on
}

TEST_F(ParticleTest, MaximumCapsEveryEmission) {
    ParticleSystem* ps = MakeSystem();
    ps->m_MaxParticles = 5;
    ps->m_Burst = 4;
    ps->Play();
    ps->Emit(3);
    EXPECT_EQ(ps->particleCount(), 5);
    ps->Emit(-2);
    EXPECT_EQ(ps->particleCount(), 5);
}

TEST_F(ParticleTest, GravityBendsTheFlight) {
    ParticleSystem* ps = MakeSystem();
    ps->m_Speed = 0;
    ps->m_Gravity = 10;
    ps->m_Lifetime = 5;
    ps->Emit(1);
    eng().RunFrames(2);  // v: -1 then -2 units/s, each for 0.1 s
    EXPECT_NEAR(ps->particles()[0].position.y, -0.3f, 1e-5f);
}

TEST_F(ParticleTest, PlayOnAwakePlaysWhenTheObjectWakes) {
    GameObject* fx = GameObject::Create("Fx");
    fx->SetActive(false);
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->m_PlayOnAwake = true;
    ps->m_Burst = 3;
    EXPECT_FALSE(ps->isPlaying());
    fx->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 3);
}

TEST_F(ParticleTest, OwnMaterialIsACopyMadeOnceAndRemadeForANewCommonMaterial) {
    Material glow("glow", "Fx/Glow", {{"_Strength", 0.5}});
    Material fire("fire", "Fx/Fire", nlohmann::json::object());
    auto* drawer = GameObject::Create("Fx")->AddComponent<ParticleDrawer>();
    EXPECT_EQ(drawer->OwnMaterial(), nullptr);  // nothing to copy
    drawer->setCommonMaterial(&glow);
    EXPECT_EQ(drawer->currentMaterial(), &glow);

    Material* own = drawer->OwnMaterial();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &glow);
    EXPECT_EQ(drawer->OwnMaterial(), own);
    EXPECT_EQ(drawer->currentMaterial(), own);
    EXPECT_EQ(own->shaderName(), "Fx/Glow");
    own->SetFloat("_Strength", 2);
    EXPECT_EQ(glow.GetFloat("_Strength"), 0.5f);
    EXPECT_NE(own->name(), glow.name());

    drawer->setCommonMaterial(&fire);
    EXPECT_EQ(drawer->currentMaterial(), &fire);
    EXPECT_EQ(drawer->OwnMaterial()->shaderName(), "Fx/Fire");
    EXPECT_EQ(drawer->OwnTrailMaterial(), nullptr);
}

}  // namespace
