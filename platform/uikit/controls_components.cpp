// Registration of the controls with the component registry.
#include "platform/uikit/controls_components.h"

#include "platform/uikit/button.h"
#include "platform/uikit/input_field.h"
#include "platform/uikit/scroll_view.h"
#include "platform/uikit/slider.h"
#include "platform/uikit/toggle.h"

namespace keel::uikit {

// Enters each control type in the shared component registry under a string that matches its class
// name. It has to run before anything looks these controls up by name, and a new control needs its
// own line here.
void RegisterControlComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Instance();
    registry.Register<Selectable>("Selectable");
    registry.Register<Button>("Button");
    registry.Register<ToggleGroup>("ToggleGroup");
    registry.Register<Toggle>("Toggle");
    registry.Register<InputField>("InputField");
    registry.Register<Slider>("Slider");
    registry.Register<ScrollBar>("ScrollBar");
    registry.Register<ScrollView>("ScrollView");
}

}  // namespace keel::uikit
