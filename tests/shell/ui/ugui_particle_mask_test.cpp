// UGUIParticleMask: which drawers' materials it gathers (common or own copies), which clip area
// it takes (a stencil mask over a rectangular clip), the clip written into the materials, the
// scroll view that re-applies it, and what disabling resets.
#include "shell/ui/ugui_particle_mask.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "platform/engine/drawers.h"
#include "platform/uikit/image.h"
#include "platform/uikit/mask.h"
#include "platform/uikit/scroll_view.h"
#include "tests/shell/ui/ui_fixture.h"

namespace keel::testing {
namespace {

using engine::GameObject;
using engine::Material;
using engine::MeshDrawer;
using engine::ParticleDrawer;
using shell::UGUIParticleMask;
using Clip = std::array<float, 4>;

class ParticleMaskTest : public UiTest {
protected:
    Material* NewMaterial(const std::string& name) {
        m_materials.push_back(
            std::make_unique<Material>(name, "Fx/Clip", nlohmann::json::object()));
        return m_materials.back().get();
    }
    // An effect root under parent with drawers of every kind: an enabled particle drawer with a
    // trail (A), a disabled one (B), a disabled mesh drawer (C), and on an inactive child a mesh
    // drawer (D) and an enabled particle drawer (E).
    GameObject* Effect(GameObject* parent) {
        GameObject* fx = AddUi("Fx", {0, 0}, {10, 10}, parent);
        auto* a = fx->AddComponent<ParticleDrawer>();
        a->setCommonMaterial(mA = NewMaterial("mA"));
        a->setCommonTrailMaterial(tA = NewMaterial("tA"));
        auto* b = AddUi("Off", {0, 0}, {1, 1}, fx)->AddComponent<ParticleDrawer>();
        b->setCommonMaterial(NewMaterial("mB"));
        b->setCommonTrailMaterial(NewMaterial("tB"));
        b->setEnabled(false);
        auto* c = AddUi("Mesh", {0, 0}, {1, 1}, fx)->AddComponent<MeshDrawer>();
        c->setCommonMaterial(mC = NewMaterial("mC"));
        c->setEnabled(false);
        GameObject* hidden = AddUi("Hidden", {0, 0}, {1, 1}, fx);
        hidden->SetActive(false);
        hidden->AddComponent<MeshDrawer>()->setCommonMaterial(mD = NewMaterial("mD"));
        hidden->AddComponent<ParticleDrawer>()->setCommonMaterial(mE = NewMaterial("mE"));
        return fx;
    }
    static std::vector<Material*> Gathered(const UGUIParticleMask& m) {
        std::vector<Material*> out;
        for (const auto& h : m.mt) out.push_back(h.Get());
        return out;
    }

    Material *mA = nullptr, *tA = nullptr, *mC = nullptr, *mD = nullptr, *mE = nullptr;
    std::vector<std::unique_ptr<Material>> m_materials;
};

TEST_F(ParticleMaskTest, StencilMaskWinsOverTheRectClipAndItsWorldCornersAreWritten) {
    GameObject* clip = AddUi("Clip", {400, 300}, {400, 300});
    clip->AddComponent<uikit::RectClip>();
    GameObject* stencil = AddUi("Stencil", {200, 150}, {100, 50}, clip);  // centred at (400, 300)
    stencil->AddComponent<uikit::Image>();
    stencil->AddComponent<uikit::Mask>();
    auto* mask = Effect(stencil)->AddComponent<UGUIParticleMask>();
    eng().Tick();  // first frame: Init(false)

    EXPECT_TRUE(mask->hadGetted);
    EXPECT_FALSE(mask->lastInstanceMat);
    EXPECT_EQ(Gathered(*mask), (std::vector<Material*>{mA, tA, mE, mC, mD}));
    EXPECT_EQ(mask->mask2d.Get(), clip->GetComponent<uikit::RectClip>());
    EXPECT_EQ(mask->mask.Get(), stencil->GetComponent<uikit::Mask>());
    EXPECT_EQ(mask->maskRect.Get(), stencil->transform());
    for (Material* m : {mA, tA, mC, mD, mE}) {
        SCOPED_TRACE(m->name());
        EXPECT_EQ(m->GetVector("_ClipRect"), (Clip{350, 275, 450, 325}));
        EXPECT_EQ(m->GetFloat("_UseClipRect"), 1);
    }
}

TEST_F(ParticleMaskTest, RectClipAloneIsUsedAndNoClipAreaWritesNothing) {
    GameObject* clip = AddUi("Clip", {400, 300}, {400, 300});
    clip->AddComponent<uikit::RectClip>();
    auto* clipped = Effect(clip)->AddComponent<UGUIParticleMask>();
    auto* loose = Effect(nullptr)->AddComponent<UGUIParticleMask>();  // right under the canvas
    eng().Tick();

    EXPECT_EQ(clipped->maskRect.Get(), clip->transform());
    EXPECT_EQ(clipped->mask.Get(), nullptr);
    EXPECT_EQ(loose->maskRect.Get(), nullptr);
    EXPECT_EQ(Gathered(*loose).size(), 5u);
    EXPECT_FALSE(mA->HasProperty("_ClipRect"));  // mA is the loose effect's: nothing written
    for (const auto& h : clipped->mt)
        EXPECT_EQ(h->GetVector("_ClipRect"), (Clip{200, 150, 600, 450}));
}

TEST_F(ParticleMaskTest, InstancesAreTheDrawersOwnCopiesAndDisablingResetsThem) {
    GameObject* clip = AddUi("Clip", {400, 300}, {400, 300});
    clip->AddComponent<uikit::RectClip>();
    GameObject* fx = Effect(clip);
    auto* mask = fx->AddComponent<UGUIParticleMask>();
    eng().Tick();
    mask->Init(true);

    auto* a = fx->GetComponent<ParticleDrawer>();
    const std::vector<Material*> own = Gathered(*mask);
    ASSERT_EQ(own.size(), 5u);
    EXPECT_EQ(own[0], a->OwnMaterial());
    EXPECT_EQ(own[1], a->OwnTrailMaterial());
    for (Material* m : own) {
        SCOPED_TRACE(m->name());
        for (Material* common : {mA, tA, mC, mD, mE}) EXPECT_NE(m, common);
        EXPECT_EQ(m->GetFloat("_UseClipRect"), 1);
    }
    EXPECT_TRUE(mask->lastInstanceMat);

    // A material that is gone is skipped.
    mask->mt.push_back(engine::Handle<Material>());
    mask->SetClip();

    mask->setEnabled(false);
    for (Material* m : own) EXPECT_EQ(m->GetFloat("_UseClipRect"), 0) << m->name();
    EXPECT_TRUE(Logged("OnDisable : mA (own)"));
    EXPECT_TRUE(Logged("OnDisable : tA (own)"));
    EXPECT_TRUE(mask->mt.empty());
    EXPECT_FALSE(mask->lastInstanceMat);
    EXPECT_EQ(mA->GetFloat("_UseClipRect"), 1);  // the common ones keep the first frame's clip
}

TEST_F(ParticleMaskTest, DisablingWithCommonMaterialsResetsNothing) {
    GameObject* clip = AddUi("Clip", {400, 300}, {400, 300});
    clip->AddComponent<uikit::RectClip>();
    auto* mask = Effect(clip)->AddComponent<UGUIParticleMask>();
    eng().Tick();
    mask->setEnabled(false);
    EXPECT_EQ(Gathered(*mask).size(), 5u);
    for (Material* m : {mA, tA, mC, mD, mE}) EXPECT_EQ(m->GetFloat("_UseClipRect"), 1);
    EXPECT_FALSE(LoggedContaining("OnDisable"));
}

TEST_F(ParticleMaskTest, ScrollingReappliesTheClipOnEveryMove) {
    // A 200x200 view centred at (400, 300) scrolling a 600-high content pinned to its top; the
    // masked item sits in the content, centred at (400, 300) at first.
    GameObject* viewObject = AddUi("View", {400, 300}, {200, 200});
    viewObject->AddComponent<uikit::RectClip>();
    auto* view = viewObject->AddComponent<uikit::ScrollView>();
    view->horizontal = false;
    view->inertia = false;
    view->movementType = uikit::ScrollView::MovementType::Clamped;
    GameObject* contentObject = AddUi("Content", {0, 0}, {0, 600}, viewObject);
    auto* content = static_cast<engine::RectTransform*>(contentObject->transform());
    content->setAnchorMin({0, 1});
    content->setAnchorMax({1, 1});
    content->setPivot({0.5f, 1});
    content->setAnchoredPosition({0, 0});
    view->content = content;
    int earlier = 0;
    view->onValueChanged.AddListener([&earlier](engine::Vec2) { ++earlier; });
    GameObject* item = AddUi("Item", {100, 500}, {100, 50}, contentObject);
    item->AddComponent<uikit::Image>();
    item->AddComponent<uikit::Mask>();
    auto* mask = Effect(item)->AddComponent<UGUIParticleMask>();
    eng().Tick();

    EXPECT_EQ(mask->scrollRect.Get(), view);
    EXPECT_EQ(view->onValueChanged.listenerCount(), 1);  // the earlier listener is dropped
    EXPECT_EQ(mA->GetVector("_ClipRect"), (Clip{350, 275, 450, 325}));

    view->setVerticalNormalizedPosition(0.5f);  // the content moves up 200
    eng().Tick();
    EXPECT_EQ(mA->GetVector("_ClipRect"), (Clip{350, 475, 450, 525}));
    view->setVerticalNormalizedPosition(0);
    eng().Tick();
    EXPECT_EQ(mD->GetVector("_ClipRect"), (Clip{350, 675, 450, 725}));
    EXPECT_EQ(earlier, 0);

    // Hooking the same view again changes nothing; its listener stays the one.
    mask->Init(false);
    EXPECT_EQ(view->onValueChanged.listenerCount(), 1);
}

}  // namespace
}  // namespace keel::testing
