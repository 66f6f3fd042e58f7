// Image: sprite, type and fill settings, native size and the mesh of each type.
#include "platform/uikit/image.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/image_fill.h"

namespace keel::uikit {

// The numbers in both enum tables follow the order of the enumerators in ImageType and FillMethod,
// so reordering either enum would change what saved values mean.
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

// Replaces the asset and its path together, and null clears both. The layout is marked dirty as
// well because LayoutPreferred reports the sprite's size.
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

// Clamping comes before the comparison, so passing 1.2 to an image already at 1 changes nothing
// and costs no mesh rebuild.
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
    // Bringing the anchors to one point makes the size delta the whole size; with stretched
    // anchors it would only be added to the span between them.
    rt->setAnchorMax(rt->anchorMin());
    rt->setSizeDelta({s->width(), s->height()});
    SetVerticesDirty();
}

TextureRef Image::mainTexture() const {
    const engine::Sprite* s = sprite();
    return s ? TextureRef{&s->image(), 0} : TextureRef{};
}

namespace {

// The sprite's rectangle in its texture's coordinates (0..1, origin bottom left).
Rect SpriteUv(const engine::Sprite* s) {
    // The sprite's rectangle counts y from the top of the image, so v is flipped. In an image 100
    // high, a sprite at y 10 with height 20 gets v = 1 - 30/100 = 0.7 and spans 0.7 to 0.9.
    // Without a usable image the whole unit square is returned.
    if (!s || s->image().width <= 0 || s->image().height <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(s->image().width), h = static_cast<float>(s->image().height);
    Rect r = s->rect();
    return {r.x / w, 1 - (r.y + r.height) / h, r.width / w, r.height / h};
}

// The texture coordinate of a point of rect, the sprite spanning the whole rect.
Vec2 UvAt(Vec2 p, Rect rect, Rect uv) {
    float u = rect.width > 0 ? (p.x - rect.x) / rect.width : 0;
    float v = rect.height > 0 ? (p.y - rect.y) / rect.height : 0;
    return {uv.x + u * uv.width, uv.y + v * uv.height};
}

// The largest rectangle of the sprite's aspect centred in r.
Rect FitAspect(Rect r, const engine::Sprite* s) {
    // For a sprite of aspect 2, a 300x100 rectangle becomes 200x100 moved right by 50, and a
    // 100x100 one becomes 100x50 moved up by 25. Empty sizes return r unchanged, which also avoids
    // dividing by zero.
    if (!s || s->width() <= 0 || s->height() <= 0 || r.width <= 0 || r.height <= 0) return r;
    float aspect = s->width() / s->height();
    if (r.width / r.height > aspect) {
        float w = r.height * aspect;
        return {r.x + (r.width - w) / 2, r.y, w, r.height};
    }
    float h = r.width / aspect;
    return {r.x, r.y + (r.height - h) / 2, r.width, h};
}

}  // namespace

void Image::OnPopulateMesh(VertexMesh& mesh) {
    engine::RectTransform* rt = rectTransform();
    if (!rt) return;
    const engine::Sprite* s = sprite();
    const Rect uv = SpriteUv(s);
    Rect r = rt->rect();
    const Color c = color();
    // Both sizes must be positive, or the loops below would never advance; otherwise the image is
    // drawn whole. Tiling returns before preserveAspect is looked at.
    if (m_type == ImageType::Tiled && s && s->width() > 0 && s->height() > 0) {
        // Whole sprites at native size from the bottom-left corner; the last row and column cut.
        for (float y = r.y; y < r.y + r.height - 1e-4f; y += s->height()) {
            float h = std::min(s->height(), r.y + r.height - y);
            for (float x = r.x; x < r.x + r.width - 1e-4f; x += s->width()) {
                // With sprites 100 wide in a rectangle 250 wide, the columns are 100, 100 and 50,
                // and the last shows half of uv.width. The 1e-4 slack in the loops keeps rounding
                // from adding a sliver column or row.
                float w = std::min(s->width(), r.x + r.width - x);
                mesh.AddRect({x, y, w, h}, c,
                             {uv.x, uv.y, uv.width * w / s->width(), uv.height * h / s->height()});
            }
        }
        return;
    }
    // Fitting comes before filling, so the fill amount is a fraction of the fitted rectangle.
    if (m_preserveAspect) r = FitAspect(r, s);
    if (m_type != ImageType::Filled) {  // sprites carry no borders: a sliced image draws whole
        mesh.AddRect(r, c, uv);
        return;
    }
    std::vector<Vec2> fan = FillOutline(r, m_fillMethod, m_fillOrigin, m_fillAmount, m_fillClockwise);
    if (fan.size() < 3) return;
    // The mesh may already hold vertices, so the fan's indices start from the current count.
    auto first = static_cast<uint32_t>(mesh.vertices.size());
    // Coordinates are taken over the whole of r, so a partial fill uncovers part of the sprite
    // instead of squeezing all of it in.
    for (Vec2 p : fan) mesh.vertices.push_back({{p.x, p.y, 0}, c, UvAt(p, r, uv)});
    // A fan of n points gives n - 2 triangles that share the first: four points give (0,1,2) and
    // (0,2,3).
    for (uint32_t i = 1; i + 1 < fan.size(); ++i) mesh.AddTriangle(first, first + i, first + i + 1);
}

float Image::LayoutPreferred(int axis) {
    engine::Sprite* s = sprite();
    if (!s) return 0;
    return axis == 0 ? s->width() : s->height();
}

}  // namespace keel::uikit
