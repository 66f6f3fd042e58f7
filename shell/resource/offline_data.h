#pragma once
// OfflineData, UIOfflineData, EffectOfflineData: components on a template's root that record the
// authored state of its whole hierarchy (transforms, active flags, UI rectangles, effects), so
// that a recycled copy can be put back as it was made.
//
//   auto* data = root->AddComponent<OfflineData>();
//   data->BindData();                          // on the template, when it is authored
//   ... copy->GetComponent<OfflineData>()->ResetProp();   // on a copy taken from a pool
//
// The arrays are parallel, one slot per transform, the root first in hierarchy order (inactive
// parts included). Registered with the component registry by RegisterOfflineData(), so templates
// carry them and Instantiate maps their references to the copy. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/effects.h"
#include "platform/engine/math.h"
#include "platform/engine/physics.h"
#include "platform/engine/rect_transform.h"

namespace keel::shell {

class OfflineData : public engine::ScriptComponent {
public:
    engine::Handle<engine::Rigidbody> m_Rigidbody;  // first in the hierarchy
    engine::Handle<engine::Collider> m_Collider;    // first in the hierarchy
    std::vector<engine::Handle<engine::Transform>> m_AllPoint;
    std::vector<int32_t> m_AllPointChildCount;
    std::vector<bool> m_AllPointActive;  // each object's own active flag
    std::vector<engine::Vec3> m_Pos;
    std::vector<engine::Vec3> m_Scale;
    std::vector<engine::Quat> m_Rot;

    // Restores every recorded transform that still exists, and destroys the children added to
    // it since that the object manager did not make.
    virtual void ResetProp();
    // Records the hierarchy's current state.
    virtual void BindData();

    static void Reflect(engine::FieldTable<OfflineData>& t);

protected:
    // Slot i's active flag and extra children; the slot's arrays must hold index i.
    void ResetActiveAndChildren(size_t i, engine::Transform& t) const;
    // Whether every parallel array has a slot i.
    bool HasSlot(size_t i) const;
};

class UIOfflineData : public OfflineData {
public:
    std::vector<engine::Vec2> m_AnchorMax;
    std::vector<engine::Vec2> m_AnchorMin;
    std::vector<engine::Vec2> m_Pivot;
    std::vector<engine::Vec2> m_SizeDelta;
    std::vector<engine::Vec3> m_AnchoredPos;
    std::vector<engine::Handle<engine::ParticleSystem>> m_Particle;

    // Also the rectangles; then clears and replays the particle systems.
    void ResetProp() override;
    // Records the rectangular transforms of the hierarchy (objects without one are left out).
    void BindData() override;

    static void Reflect(engine::FieldTable<UIOfflineData>& t);
};

class EffectOfflineData : public OfflineData {
public:
    std::vector<engine::Handle<engine::ParticleSystem>> m_Particle;
    std::vector<engine::Handle<engine::TrailRenderer>> m_TrailRe;

    // The base restore, then clears and replays the particle systems and clears the trails.
    void ResetProp() override;
    void BindData() override;

    static void Reflect(engine::FieldTable<EffectOfflineData>& t);
};

// Registers the three offline-data components ("OfflineData", "UIOfflineData",
// "EffectOfflineData"); safe to call more than once.
void RegisterOfflineData();

}  // namespace keel::shell
