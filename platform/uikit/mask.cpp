// RectClip and Mask: the clip rectangle and the mask shape the canvas pass and raycaster use.
#include "platform/uikit/mask.h"

namespace keel::uikit {

Rect RectClip::ScreenClipRect() const {
    engine::RectTransform* rt = rectTransform();
    return rt ? ScreenRect(*rt) : Rect{};
}

void Mask::Reflect(engine::FieldTable<Mask>& t) {
    using namespace engine;
    t.Field("showMaskGraphic", &Mask::showMaskGraphic, Save | Clone | Dump | Script);
}

Graphic* Mask::graphic() const { return GetComponent<Graphic>(); }

bool Mask::Contains(Vec2 screen, const Camera* cam) const {
    Graphic* g = graphic();
    return !g || g->ContainsScreenPoint(screen, cam);
}

}  // namespace keel::uikit
