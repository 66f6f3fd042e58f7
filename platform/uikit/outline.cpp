// Outline: four shifted, tinted copies of the graphic's mesh placed before the original.
#include "platform/uikit/outline.h"

namespace keel::uikit {

// Rebuilds a graphic's mesh as five layers in one buffer, four tinted copies and then the
// unchanged original. The setters store a value and mark the graphic dirty; ModifyMesh reads the
// stored values when it is next handed a mesh.
void Outline::Reflect(engine::FieldTable<Outline>& t) {
    using namespace engine;
    t.Property("effectColor", &Outline::effectColor, &Outline::setEffectColor,
               Save | Clone | Dump | Script);
    t.Property("effectDistance", &Outline::effectDistance, &Outline::setEffectDistance,
               Save | Clone | Dump | Script);
    t.Property("useGraphicAlpha", &Outline::useGraphicAlpha, &Outline::setUseGraphicAlpha,
               Save | Clone | Dump | Script);
}

void Outline::setEffectColor(Color c) {
    m_effectColor = c;
    MarkGraphicDirty();
}

void Outline::setEffectDistance(Vec2 d) {
    m_effectDistance = d;
    MarkGraphicDirty();
}

void Outline::setUseGraphicAlpha(bool on) {
    m_useGraphicAlpha = on;
    MarkGraphicDirty();
}

void Outline::ModifyMesh(VertexMesh& mesh) {
    if (mesh.vertices.empty()) return;
    VertexMesh out;
    // Four copies plus the original: a quad of 4 vertices and 6 indices becomes 20 and 30.
    out.vertices.reserve(mesh.vertices.size() * 5);
    out.indices.reserve(mesh.indices.size() * 5);
    const Vec2 d = m_effectDistance;
    const Vec2 shifts[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    for (Vec2 s : shifts) {
        // Indices count from the start of the buffer, so each layer's are raised by the vertices
        // already written: for a quad by 0, 4, 8 and 12, then 16 for the original.
        auto base = static_cast<uint32_t>(out.vertices.size());
        // Taken by value, so the source vertices stay unshifted and untinted for the next copy.
        for (UiVertex v : mesh.vertices) {
            v.position = v.position + Vec3{s.x, s.y, 0};
            float a = m_useGraphicAlpha ? m_effectColor.a * v.color.a : m_effectColor.a;
            v.color = {m_effectColor.r, m_effectColor.g, m_effectColor.b, a};
            out.vertices.push_back(v);
        }
        for (uint32_t i : mesh.indices) out.indices.push_back(base + i);
    }
    auto base = static_cast<uint32_t>(out.vertices.size());
    out.vertices.insert(out.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
    for (uint32_t i : mesh.indices) out.indices.push_back(base + i);
    mesh = std::move(out);
}

}  // namespace keel::uikit
