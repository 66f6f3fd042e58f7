// Graphic: colour, dirty flags and the mesh pipeline (fill, then the effects in component order).
#include "platform/uikit/graphic.h"

#include "platform/uikit/canvas.h"

namespace keel::uikit {

// Builds and caches the mesh a UI graphic draws, and announces layout changes. A mesh request ends
// in MeshFor, which hands back the stored mesh while the dirty flag is clear and the rectangle
// unchanged, and otherwise refills it and lets the enabled effects rewrite it. Colour changes and
// effects only raise the flag, so several changes between two requests cost one rebuild. Layout
// changes go separately, through one listener list shared by all graphics.
void VertexMesh::AddQuad(const UiVertex& bl, const UiVertex& tl, const UiVertex& tr,
                         const UiVertex& br) {
    // Read before the insert, so the indices reach this quad's own corners: with 4 vertices
    // already present, first is 4 and the triangles are 4,5,6 and 6,7,4.
    auto first = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), {bl, tl, tr, br});
    AddTriangle(first, first + 1, first + 2);
    AddTriangle(first + 2, first + 3, first);
}

void VertexMesh::AddRect(Rect pos, Color color, Rect uv) {
    AddQuad({{pos.x, pos.y, 0}, color, {uv.x, uv.y}},
            {{pos.x, pos.y + pos.height, 0}, color, {uv.x, uv.y + uv.height}},
            {{pos.x + pos.width, pos.y + pos.height, 0}, color, {uv.x + uv.width, uv.y + uv.height}},
            {{pos.x + pos.width, pos.y, 0}, color, {uv.x + uv.width, uv.y}});
}

void VertexMesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    indices.insert(indices.end(), {a, b, c});
}

void VertexMesh::Clear() {
    vertices.clear();
    indices.clear();
}

void Graphic::Reflect(engine::FieldTable<Graphic>& t) {
    using namespace engine;
    t.Property("color", &Graphic::color, &Graphic::setColor, Save | Clone | Dump | Script);
    t.Field("raycastTarget", &Graphic::raycastTarget, Save | Clone | Dump | Script);
}

void Graphic::setColor(Color c) {
    if (c == m_color) return;
    m_color = c;
    SetVerticesDirty();
}

Canvas* Graphic::canvas() const {
    // The walk starts at the graphic's own object, so a canvas there wins over one on a parent.
    for (const engine::GameObject* go = gameObject(); go; go = go->parentObject())
        if (auto* c = go->GetComponent<Canvas>()) return c;
    return nullptr;
}

EventList<engine::RectTransform*>& Graphic::layoutDirtied() {
    static EventList<engine::RectTransform*> listeners;
    return listeners;
}

void Graphic::SetLayoutDirty() {
    if (engine::RectTransform* rt = rectTransform()) layoutDirtied().Invoke(rt);
}

const VertexMesh& Graphic::mesh() {
    engine::RectTransform* rt = rectTransform();
    return MeshFor(rt ? rt->rect() : Rect{});
}

const VertexMesh& Graphic::MeshFor(Rect rect) {
    // The whole rectangle is compared, not just its size: positions are relative to the pivot, so
    // a shifted x or y also needs new vertices.
    if (!m_verticesDirty && rect == m_meshRect) return m_mesh;
    // Cleared before the fill, so a SetVerticesDirty made by OnPopulateMesh or an effect survives
    // and forces a rebuild at the next request.
    m_verticesDirty = false;
    m_meshRect = rect;
    m_mesh.Clear();
    OnPopulateMesh(m_mesh);
    for (const auto& c : gameObject()->components())
        if (auto* effect = dynamic_cast<MeshEffect*>(c.get()); effect && effect->enabled())
            effect->ModifyMesh(m_mesh);
    return m_mesh;
}

void Graphic::OnPopulateMesh(VertexMesh& mesh) {
    if (engine::RectTransform* rt = rectTransform()) mesh.AddRect(rt->rect(), m_color);
}

bool Graphic::ContainsScreenPoint(Vec2 screen, const Camera* cam) {
    engine::RectTransform* rt = rectTransform();
    Vec2 local;
    // The order matters: local is tested only after the conversion has succeeded.
    return rt && ScreenToLocalInRect(*rt, screen, cam, &local) && RectContains(rt->rect(), local);
}

void MaskableGraphic::Reflect(engine::FieldTable<MaskableGraphic>& t) {
    using namespace engine;
    t.Base<Graphic>();
    t.Field("maskable", &MaskableGraphic::maskable, Save | Clone | Dump | Script);
}

void MeshEffect::ModifyMesh(VertexMesh&) {}

Graphic* MeshEffect::graphic() const { return GetComponent<Graphic>(); }

void MeshEffect::MarkGraphicDirty() const {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

}  // namespace keel::uikit
