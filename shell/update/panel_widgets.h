#pragma once
// Stand-ins for the UI toolkit's widgets that the update panel binds: a text, a filled image
// and a button. Each holds only what the panel and its tests read and press; the toolkit's
// image, text and button replace them when it lands.
//
//   panel->AddComponent<PanelText>()->text = "版本比对中";
//   button->onClick = [] { ... };  button->Click();
//
// Main thread only.

#include <functional>
#include <string>

#include "platform/engine/component.h"

namespace keel::shell {

struct PanelText : engine::ScriptComponent {
    std::string text;
};

struct PanelImage : engine::ScriptComponent {
    float fillAmount = 0;  // 0 to 1
};

struct PanelButton : engine::ScriptComponent {
    std::function<void()> onClick;
    // Presses the button: runs onClick when the button's scene object is shown.
    void Click() {
        if (onClick && gameObject()->activeInHierarchy()) onClick();
    }
};

}  // namespace keel::shell
