#pragma once
// GradientText: a mesh effect that colours a text's or image's mesh with a vertical gradient,
// bottomColor at its lowest vertices and topColor at its highest, replacing their colours.
//
//   auto* g = title->gameObject()->AddComponent<GradientText>();
//   g->setTopColor({255, 220, 120, 255});
//   g->setBottomColor({200, 80, 20, 255});     // the text's mesh is rebuilt with the gradient
//
// A mesh of zero height (every vertex at one y) takes topColor. Layouts and scripts give the
// colours as [r, g, b, a] in 0..1; they are kept as bytes. Main thread only (mesh rebuilds).

#include <cstdint>

#include "platform/engine/component_registry.h"
#include "platform/uikit/graphic.h"

namespace keel::shell {

// An 8-bit RGBA colour.
struct Rgba8 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(Rgba8, Rgba8) = default;
};

class GradientText : public uikit::MeshEffect {
public:
    Rgba8 topColor{255, 255, 255, 255};
    Rgba8 bottomColor{0, 0, 0, 255};

    // Set a colour and rebuild the graphic's mesh.
    void setTopColor(Rgba8 c);
    void setBottomColor(Rgba8 c);

    void ModifyMesh(uikit::VertexMesh& mesh) override;

    // Layout fields: "topColor", "bottomColor".
    static void Reflect(engine::FieldTable<GradientText>& t);

private:
    engine::Color topColorValue() const;
    void setTopColorValue(engine::Color c);
    engine::Color bottomColorValue() const;
    void setBottomColorValue(engine::Color c);
};

}  // namespace keel::shell
