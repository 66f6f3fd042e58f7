#pragma once
// Test components with one field of every kind, registered once, for template, clone and dump
// tests.

#include <gtest/gtest.h>

#include "platform/engine/component_registry.h"
#include "platform/engine/physics.h"
#include "tests/platform/engine/engine_fixture.h"

namespace keel::testing {

struct Mover : engine::ScriptComponent {
    bool m_Flag = false;
    int32_t m_Count = 0;
    float m_Speed = 1;
    std::string m_Label;
    engine::Vec2 m_V2;
    engine::Vec3 m_V3;
    engine::Quat m_Q;
    engine::Color m_Tint;
    engine::Handle<engine::Transform> m_Target;
    engine::Handle<engine::GameObject> m_Other;
    engine::Handle<engine::Collider> m_Collider;
    std::vector<engine::Handle<engine::Transform>> m_Points;
    std::vector<int32_t> m_Ints;
    float m_NotCloned = 0;  // saved and dumped, not copied by Instantiate
    int32_t m_Hidden = 0;   // copied, never dumped

    float awakeSpeed = -1;
    bool awakeHadTarget = false;
    void Awake() override {
        awakeSpeed = m_Speed;
        awakeHadTarget = static_cast<bool>(m_Target);
    }

    static void Reflect(engine::FieldTable<Mover>& t) {
        using namespace engine;
        t.Field("flag", &Mover::m_Flag, Save | Clone | Dump);
        t.Field("count", &Mover::m_Count, Save | Clone | Dump);
        t.Field("speed", &Mover::m_Speed, Save | Clone | Dump);
        t.Field("label", &Mover::m_Label, Save | Clone | Dump);
        t.Field("v2", &Mover::m_V2, Save | Clone | Dump);
        t.Field("v3", &Mover::m_V3, Save | Clone | Dump);
        t.Field("q", &Mover::m_Q, Save | Clone | Dump);
        t.Field("tint", &Mover::m_Tint, Save | Clone | Dump);
        t.Field("target", &Mover::m_Target, Save | Clone | Dump);
        t.Field("other", &Mover::m_Other, Save | Clone | Dump);
        t.Field("collider", &Mover::m_Collider, Save | Clone | Dump);
        t.Field("points", &Mover::m_Points, Save | Clone | Dump);
        t.Field("ints", &Mover::m_Ints, Save | Clone | Dump);
        t.Field("notCloned", &Mover::m_NotCloned, Save | Dump);
        t.Field("hidden", &Mover::m_Hidden, Clone);
    }
};

struct FastMover : Mover {
    float m_Boost = 2;
    static void Reflect(engine::FieldTable<FastMover>& t) {
        using namespace engine;
        t.Base<Mover>();
        t.Field("boost", &FastMover::m_Boost, Save | Clone | Dump);
    }
};

// Not registered: Instantiate and dump must cope.
struct Stranger : engine::Component {};

inline void RegisterTestComponents() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<Mover>("Mover");
    r.Register<FastMover>("FastMover");
}

class TemplateTest : public EngineTest {
protected:
    TemplateTest() { RegisterTestComponents(); }
};

}  // namespace keel::testing
