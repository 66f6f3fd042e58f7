#pragma once
// Rigidbody and Collider: minimal stand-ins that scene-object templates and their offline data
// refer to. They hold their settings; there is no simulation.
//
//   auto* body = go->AddComponent<Rigidbody>();
//   body->m_IsKinematic = true;
//   Collider* c = root->GetComponentInChildren<Collider>(/*includeInactive=*/true);
//
// Registered with the component registry as "Rigidbody" and "Collider". Main thread only.

#include "platform/engine/component_registry.h"

namespace keel::engine {

class Rigidbody final : public Component {
public:
    float m_Mass = 1;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;

    static void Reflect(FieldTable<Rigidbody>& t) {
        t.Field("mass", &Rigidbody::m_Mass, Save | Clone | Dump);
        t.Field("useGravity", &Rigidbody::m_UseGravity, Save | Clone | Dump);
        t.Field("isKinematic", &Rigidbody::m_IsKinematic, Save | Clone | Dump);
    }
};

class Collider final : public Behaviour {
public:
    bool m_IsTrigger = false;
    Vec3 m_Center;
    Vec3 m_Size{1, 1, 1};

    static void Reflect(FieldTable<Collider>& t) {
        t.Field("isTrigger", &Collider::m_IsTrigger, Save | Clone | Dump);
        t.Field("center", &Collider::m_Center, Save | Clone | Dump);
        t.Field("size", &Collider::m_Size, Save | Clone | Dump);
    }
};

}  // namespace keel::engine
