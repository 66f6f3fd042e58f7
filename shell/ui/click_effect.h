#pragma once
// ClickEffect: plays a particle burst wherever the screen is touched. In each frame the primary
// pointer goes down it activates its root object, moves it to the touch (in the root canvas's
// local space) and plays its particle system.
//
//   auto* fx = holder->AddComponent<ClickEffect>();
//   fx->_root = burstObject;                         // under the "Canvas" object
//   fx->_partical = burstObject->GetComponent<engine::ParticleSystem>();
//
// Main thread only (Update). The root and the particle system are weak references.

#include "platform/engine/component_registry.h"
#include "platform/engine/effects.h"
#include "platform/engine/game_object.h"
#include "platform/uikit/base_behaviour.h"

namespace keel::shell {

class ClickEffect : public uikit::BaseBehaviour {
public:
    engine::Handle<engine::GameObject> _root;
    engine::Handle<engine::ParticleSystem> _partical;

    // A screen point as a local point of the root canvas "Canvas": through the canvas's world
    // camera when it has one, else unchanged (also when there is no "Canvas").
    engine::Vec2 ScreenToUICoordinate(engine::Vec2 screen) const;

    void Update() override;

    // Layout fields: "_root", "_partical".
    static void Reflect(engine::FieldTable<ClickEffect>& t);
};

}  // namespace keel::shell
