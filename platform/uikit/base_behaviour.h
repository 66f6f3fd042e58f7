#pragma once
// BaseBehaviour: the base of every UI component (graphics, canvases, effects, controls). It is
// a script component, so UI components get OnEnable/OnDisable and may run routines.
//
//   struct Badge : BaseBehaviour { void OnEnable() override { rectTransform()->... } };
//
// Main thread only. Owned by its scene object like any component.

#include "platform/engine/component_registry.h"
#include "platform/engine/rect_transform.h"

namespace keel::uikit {

class BaseBehaviour : public engine::ScriptComponent {
public:
    // The scene object's rect transform; nullptr when it has a plain transform.
    engine::RectTransform* rectTransform() const;
    // Enabled and on an active object.
    bool IsActive() const { return isActiveAndEnabled(); }
};

}  // namespace keel::uikit
