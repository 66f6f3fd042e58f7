// The component registry: one table per type, base fields, type checks; the stand-in components.
#include <gtest/gtest.h>

#include "platform/engine/effects.h"
#include "platform/engine/physics.h"
#include "tests/platform/engine/template_fixture.h"

using namespace keel::engine;
using keel::testing::FastMover;
using keel::testing::Mover;
using keel::testing::TemplateTest;

namespace {

struct Twin : Component {};

TEST_F(TemplateTest, RegistryServesOneTablePerTypeWithBaseFieldsFirst) {
    auto& reg = ComponentRegistry::Instance();
    const ComponentType* mover = reg.Find("Mover");
    const ComponentType* fast = reg.Find("FastMover");
    ASSERT_TRUE(mover && fast);
    EXPECT_EQ(reg.Find(typeid(FastMover)), fast);
    EXPECT_EQ(&reg.Register<Mover>("Mover"), mover);  // again: the same entry
    EXPECT_EQ(reg.Find("Nothing"), nullptr);

    ASSERT_EQ(fast->fields().size(), mover->fields().size() + 1);
    EXPECT_EQ(fast->fields().front()->name(), "flag");
    EXPECT_EQ(fast->fields().back()->name(), "boost");
    const FieldInfo* points = fast->FindField("points");
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->kind(), FieldKind::Reference);
    EXPECT_TRUE(points->isArray());
    EXPECT_EQ(points->referenceType(), std::type_index(typeid(Transform)));
    EXPECT_TRUE(fast->FindField("hidden")->Has(Clone));
    EXPECT_FALSE(fast->FindField("hidden")->Has(Dump));
    EXPECT_EQ(fast->FindField("tint")->kind(), FieldKind::Color);

    EXPECT_TRUE(fast->IsA(typeid(Mover)));
    EXPECT_TRUE(fast->IsA(typeid(ScriptComponent)));
    EXPECT_TRUE(fast->IsA(typeid(Component)));
    EXPECT_FALSE(mover->IsA(typeid(FastMover)));
    EXPECT_TRUE(fast->isBehaviour());

    GameObject* go = GameObject::Create("G");
    Component* made = fast->AddTo(*go);
    EXPECT_EQ(made, go->GetComponent<FastMover>());
    EXPECT_EQ(reg.TypeOf(*made), fast);
}

TEST_F(TemplateTest, ANameOrTypeTakenByAnotherRegistrationThrows) {
    auto& reg = ComponentRegistry::Instance();
    EXPECT_THROW(reg.Register<Twin>("Mover"), std::logic_error);
    EXPECT_THROW(reg.Register<Mover>("Mover2"), std::logic_error);
    EXPECT_EQ(reg.Find("Mover2"), nullptr);
}

TEST_F(TemplateTest, StandInComponentsAreRegisteredAndKeepTheirState) {
    auto& reg = ComponentRegistry::Instance();
    for (const char* name : {"Rigidbody", "Collider", "ParticleSystem", "TrailRenderer"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(reg.Find(name), nullptr);
    }
    EXPECT_TRUE(reg.Find("Collider")->isBehaviour());

    GameObject* fx = GameObject::Create("Fx");
    GameObject* child = GameObject::Create("Spark");
    child->transform()->SetParent(fx->transform(), false);
    auto* top = fx->AddComponent<ParticleSystem>();
    auto* spark = child->AddComponent<ParticleSystem>();
    top->Emit(5);
    spark->Emit(3);
    top->Clear(false);
    EXPECT_EQ(top->particleCount(), 0);
    EXPECT_EQ(spark->particleCount(), 3);
    top->Clear();
    top->Play();
    EXPECT_EQ(spark->particleCount(), 0);
    EXPECT_TRUE(spark->isPlaying());
    spark->Stop();
    EXPECT_FALSE(spark->isPlaying());
    EXPECT_TRUE(top->isPlaying());

    auto* trail = fx->AddComponent<TrailRenderer>();
    trail->AddPosition({0, 1, 0});
    trail->AddPosition({0, 2, 0});
    EXPECT_EQ(trail->positionCount(), 2);
    trail->Clear();
    EXPECT_EQ(trail->positionCount(), 0);
}

}  // namespace
