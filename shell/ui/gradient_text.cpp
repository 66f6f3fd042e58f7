// GradientText: the vertical two-colour gradient written over a graphic's mesh.
#include "shell/ui/gradient_text.h"

#include <algorithm>
#include <cmath>

namespace keel::shell {
namespace {

// Recolours a graphic's vertices by their height: ModifyMesh finds the lowest and highest y,
// blends the two colours for each vertex and overwrites the vertex colour. The colours are kept as
// bytes while vertices and properties use floats, so ToRgba8 and ToColor convert between the two.
// The setters store a colour and then mark the graphic dirty so that its mesh is built again.
uint8_t ToByte(float channel) {
    // Clamping first keeps the product within 0..255, so the cast cannot wrap. A channel of 0.5
    // gives 127.5, which rounds to 128.
    return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255));
}
Rgba8 ToRgba8(engine::Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}
engine::Color ToColor(Rgba8 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}
// bottom + (top - bottom) * t, truncated to a byte.
uint8_t Blend(uint8_t bottom, uint8_t top, float t) {
    // Needs t in 0..1 for the result to fit a byte. Bottom 200, top 80 and t 0.5 give 200 - 60 =
    // 140.
    return static_cast<uint8_t>(static_cast<float>(bottom) +
                                (static_cast<float>(top) - static_cast<float>(bottom)) * t);
}

}  // namespace

void GradientText::setTopColor(Rgba8 c) {
    topColor = c;
    MarkGraphicDirty();
}

void GradientText::setBottomColor(Rgba8 c) {
    bottomColor = c;
    MarkGraphicDirty();
}

void GradientText::ModifyMesh(uikit::VertexMesh& mesh) {
    // The empty check also protects the read of vertices[0] below.
    if (!IsActive() || mesh.vertices.empty()) return;
    float minY = mesh.vertices[0].position.y;
    float maxY = minY;
    for (size_t i = 1; i < mesh.vertices.size(); ++i) {
        float y = mesh.vertices[i].position.y;
        if (y > maxY)
            maxY = y;
        else if (y < minY)
            minY = y;
    }
    const float height = maxY - minY;
    for (uikit::UiVertex& v : mesh.vertices) {
        // All vertices at one height: the whole mesh takes the top colour.
        float t = height > 0 ? std::clamp((v.position.y - minY) / height, 0.0f, 1.0f) : 1.0f;
        // With y running from 10 to 30, a vertex at 15 has t 0.25; the default black and white
        // then give 63.75, cut to 63, in r, g and b.
        Rgba8 c{Blend(bottomColor.r, topColor.r, t), Blend(bottomColor.g, topColor.g, t),
                Blend(bottomColor.b, topColor.b, t), Blend(bottomColor.a, topColor.a, t)};
        v.color = ToColor(c);
    }
}

engine::Color GradientText::topColorValue() const {
    return ToColor(topColor);
}
void GradientText::setTopColorValue(engine::Color c) {
    // Goes through the byte setter, so a write from a layout or script marks the graphic dirty
    // too.
    setTopColor(ToRgba8(c));
}
engine::Color GradientText::bottomColorValue() const {
    return ToColor(bottomColor);
}
void GradientText::setBottomColorValue(engine::Color c) {
    setBottomColor(ToRgba8(c));
}

void GradientText::Reflect(engine::FieldTable<GradientText>& t) {
    using namespace engine;
    t.Property("topColor", &GradientText::topColorValue, &GradientText::setTopColorValue,
               Save | Clone | Dump | Script);
    t.Property("bottomColor", &GradientText::bottomColorValue, &GradientText::setBottomColorValue,
               Save | Clone | Dump | Script);
}

}  // namespace keel::shell
