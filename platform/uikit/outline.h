#pragma once
// Outline: a mesh effect that draws the graphic four more times behind it, shifted by
// ±effectDistance on both axes and tinted with effectColor.
//
//   auto* o = text->gameObject()->AddComponent<Outline>();
//   o->setEffectColor({0, 0, 0, 0.5f});
//   o->setEffectDistance({2, -2});
//
// Main thread only. Owned by its scene object.

#include "platform/uikit/graphic.h"

namespace keel::uikit {

class Outline : public MeshEffect {
public:
    // Layout fields: "effectColor", "effectDistance", "useGraphicAlpha".
    static void Reflect(engine::FieldTable<Outline>& t);

    Color effectColor() const { return m_effectColor; }
    void setEffectColor(Color c);
    Vec2 effectDistance() const { return m_effectDistance; }
    void setEffectDistance(Vec2 d);
    // On: a copy's alpha is effectColor's times the vertex's own.
    bool useGraphicAlpha() const { return m_useGraphicAlpha; }
    void setUseGraphicAlpha(bool on);

    // The copies come first in the mesh, so the original draws over them.
    void ModifyMesh(VertexMesh& mesh) override;

private:
    Color m_effectColor{0, 0, 0, 0.5f};
    Vec2 m_effectDistance{1, -1};
    bool m_useGraphicAlpha = true;
};

}  // namespace keel::uikit
