// Image: sprite, type and fill settings, native size and the mesh of each type.
#include "platform/uikit/image.h"

#include <algorithm>

namespace keel::uikit {

void Image::Reflect(engine::FieldTable<Image>& t) {
    using namespace engine;
    t.Base<MaskableGraphic>();
    t.Property("sprite", &Image::spritePath, &Image::setSpritePath, Save | Clone | Dump);
    t.Enum("type", &Image::m_type,
           {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}}, Save | Clone | Dump);
    t.Enum("fillMethod", &Image::m_fillMethod,
           {{"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3},
            {"Radial360", 4}},
           Save | Clone | Dump);
    t.Property("fillOrigin", &Image::fillOrigin, &Image::setFillOrigin, Save | Clone | Dump);
    t.Property("fillAmount", &Image::fillAmount, &Image::setFillAmount, Save | Clone | Dump);
    t.Property("fillClockwise", &Image::fillClockwise, &Image::setFillClockwise,
               Save | Clone | Dump);
    t.Property("preserveAspect", &Image::preserveAspect, &Image::setPreserveAspect,
               Save | Clone | Dump);
}

void Image::setSprite(engine::Sprite* sprite) {
    m_sprite.asset = sprite;
    m_sprite.path = sprite ? sprite->name() : "";
    SetVerticesDirty();
    SetLayoutDirty();
}

void Image::setSpritePath(engine::AssetPath<engine::Sprite> p) {
    m_sprite = std::move(p);
    SetVerticesDirty();
}

void Image::setType(ImageType type) {
    m_type = type;
    SetVerticesDirty();
}

void Image::setFillMethod(FillMethod method) {
    m_fillMethod = method;
    SetVerticesDirty();
}

void Image::setFillOrigin(int origin) {
    m_fillOrigin = origin;
    SetVerticesDirty();
}

void Image::setFillAmount(float amount) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount == m_fillAmount) return;
    m_fillAmount = amount;
    SetVerticesDirty();
}

void Image::setFillClockwise(bool on) {
    m_fillClockwise = on;
    SetVerticesDirty();
}

void Image::setPreserveAspect(bool on) {
    m_preserveAspect = on;
    SetVerticesDirty();
}

void Image::SetNativeSize() {
    engine::Sprite* s = sprite();
    engine::RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    rt->setAnchorMax(rt->anchorMin());
    rt->setSizeDelta({s->width(), s->height()});
    SetVerticesDirty();
}

void Image::OnPopulateMesh(VertexMesh& mesh) { Graphic::OnPopulateMesh(mesh); }

}  // namespace keel::uikit
