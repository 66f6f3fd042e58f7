// Particles drawn on a canvas honour their drawer's material clip: outside "_ClipRect" they are
// cut while "_UseClipRect" is 1, and all show once it is 0.
#include <gtest/gtest.h>

#include "platform/engine/drawers.h"
#include "platform/engine/effects.h"
#include "platform/render/snapshot.h"
#include "tests/platform/uikit/uikit_fixture.h"

namespace keel::testing {
namespace {

class ParticleClipTest : public UiTest {
protected:
    static constexpr int W = 64, H = 48;
    ParticleClipTest() {
        Screen::SetSize(W, H);
        GameObject::Create("Main Camera")->AddComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
        eng().Tick();  // the canvas takes the screen's size before anything is placed on it
    }
    // A system under the canvas holding one red particle, 4 pixels wide, at the screen point.
    ParticleDrawer* Spark(Vec2 at) {
        GameObject* go = GameObject::Create("Spark", GameObject::TransformKind::Rect);
        go->transform()->SetParent(root->transform(), false);
        go->transform()->setPosition({at.x, at.y, 0});
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->m_Speed = 0;
        ps->m_Size = 4;
        ps->m_Color = {1, 0, 0, 1};
        ps->m_Lifetime = 100;
        ps->Emit(1);
        auto* drawer = go->AddComponent<ParticleDrawer>();
        drawer->setCommonMaterial(&clip);
        return drawer;
    }
    int RedAt(int x, int y) {
        render::SnapshotPixels p;
        std::string error;
        EXPECT_TRUE(render::RenderSnapshot(&p, &error)) << error;
        return p.rgba[(static_cast<size_t>(p.height - 1 - y) * p.width + x) * 4];
    }

    Material clip{"clip", "Fx/Clip", nlohmann::json::object()};
};

TEST_F(ParticleClipTest, ParticlesOutsideTheMaterialClipAreCut) {
    Spark({16, 24});
    Spark({48, 24});
    clip.SetVector("_ClipRect", {0, 0, 32, 48});  // the left half of the screen
    clip.SetFloat("_UseClipRect", 1);
    eng().Tick();
    EXPECT_EQ(RedAt(16, 24), 255);
    EXPECT_EQ(RedAt(48, 24), 0);

    clip.SetFloat("_UseClipRect", 0);
    EXPECT_EQ(RedAt(48, 24), 255);
}

}  // namespace
}  // namespace keel::testing
