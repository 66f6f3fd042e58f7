#pragma once
// RectClip and Mask: limit where the objects below one are drawn and hit. RectClip clips to its
// own rectangle; Mask to the shape of the graphic on its object (a stencil), showing that graphic
// only when showMaskGraphic is on.
//
//   viewport->AddComponent<RectClip>();               // list items outside the viewport vanish
//   icon->AddComponent<Image>(); icon->AddComponent<Mask>()->showMaskGraphic = false;
//
// The canvas pass records, per drawn graphic, the clip rectangle and the number of masks above
// it; the raycaster skips points outside them. Main thread only; owned by the scene object.

#include "platform/uikit/graphic.h"

namespace keel::uikit {

class RectClip : public BaseBehaviour {
public:
    // The clip area on screen.
    Rect ScreenClipRect() const;
};

class Mask : public BaseBehaviour {
public:
    // Layout fields: "showMaskGraphic".
    static void Reflect(engine::FieldTable<Mask>& t);
    bool showMaskGraphic = true;
    // The graphic whose shape masks, or nullptr (then the mask cuts nothing away).
    Graphic* graphic() const;
    // Whether the screen point lies inside the mask's shape.
    bool Contains(Vec2 screen, const Camera* cam) const;
};

}  // namespace keel::uikit
