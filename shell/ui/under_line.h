#pragma once
// UnderLine: underlines the text on its object, either with a row of underscores in another
// text (mode 0: as many "_" as fit the text's width, rounded half to even) or by stretching a
// line image to the text's width (mode 1). Other modes do nothing.
//
//   auto* u = link->AddComponent<UnderLine>();      // on an inactive object: fields first
//   u->URL_UderLine = underscores;                  // a Text below the link
//   u->Type = 0;
//   link->SetActive(true);                          // wakes: SetURLUnderLine(Type)
//
// Main thread only. The text and the line are weak references to components of the window.

#include "platform/engine/component_registry.h"
#include "platform/engine/rect_transform.h"
#include "platform/uikit/base_behaviour.h"
#include "platform/uikit/text.h"

namespace keel::shell {

class UnderLine : public uikit::BaseBehaviour {
public:
    engine::Handle<uikit::Text> URL_UderLine;          // mode 0: the row of underscores
    engine::Handle<engine::RectTransform> Line_Image;  // mode 1: the line's rectangle
    int Type = 0;

    // Builds the underline for mode type (0 or 1) from this object's text.
    void SetURLUnderLine(int type);

    void Awake() override { SetURLUnderLine(Type); }

    // Layout fields: "URL_UderLine", "Line_Image", "Type".
    static void Reflect(engine::FieldTable<UnderLine>& t);
};

}  // namespace keel::shell
