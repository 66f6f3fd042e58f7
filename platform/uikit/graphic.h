#pragma once
// Graphic: a UI component that draws a mesh of coloured, textured vertices in its rectangle.
// MeshEffect: a component beside a graphic that rewrites its mesh (outlines, shadows, the
// visual effects); effects apply in component order after the graphic fills the mesh.
//
//   struct Bar : Graphic {
//       void OnPopulateMesh(VertexMesh& m) override { m.AddRect(rectTransform()->rect(), color()); }
//   };
//   bar->setColor({1, 0, 0, 1});          // marks the mesh dirty
//   const VertexMesh& m = bar->mesh();    // rebuilt here if dirty or resized
//
// Mesh positions are in the graphic's local space (relative to its pivot). Main thread only.
// A graphic owns its mesh; canvas() and rectTransform() are borrowed.

#include <cstdint>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/uikit/base_behaviour.h"
#include "platform/uikit/rect_layout.h"
#include "platform/uikit/ui_event.h"

namespace keel::uikit {

class Canvas;

struct UiVertex {
    Vec3 position;
    Color color;
    Vec2 uv;
};

// The pixels a graphic's mesh samples (its uv coordinates span the whole image, origin bottom
// left). version changes whenever the pixels do (glyph atlases, video frames), so a renderer
// knows when to upload them again. A null image draws the vertex colours alone.
struct TextureRef {
    const engine::Image* image = nullptr;
    uint64_t version = 0;
};

struct VertexMesh {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;  // triangles, three per face

    // Four corners in order (bottom left, top left, top right, bottom right): two triangles.
    void AddQuad(const UiVertex& bl, const UiVertex& tl, const UiVertex& tr, const UiVertex& br);
    // An axis-aligned quad over pos with texture coordinates uv.
    void AddRect(Rect pos, Color color, Rect uv = {0, 0, 1, 1});
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    void Clear();
    int quadCount() const { return static_cast<int>(indices.size() / 6); }
};

class Graphic : public BaseBehaviour {
public:
    // Layout fields: "color", "raycastTarget".
    static void Reflect(engine::FieldTable<Graphic>& t);

    Color color() const { return m_color; }
    void setColor(Color c);
    bool raycastTarget = true;

    // The nearest canvas at or above this object, or nullptr.
    Canvas* canvas() const;

    // The mesh must be filled again (the look changed).
    void SetVerticesDirty() { m_verticesDirty = true; }
    // The graphic's preferred size changed: the layout above it must run again. Calls every
    // layoutDirtied() listener with the rect transform.
    void SetLayoutDirty();
    bool verticesDirty() const { return m_verticesDirty; }
    // Listeners told of SetLayoutDirty (the layout rebuilder).
    static EventList<engine::RectTransform*>& layoutDirtied();

    // The mesh, filled again when dirty or when the rectangle changed size: OnPopulateMesh,
    // then ModifyMesh of every enabled MeshEffect on the object, in component order.
    const VertexMesh& mesh();

    // Fills the mesh; the default is one quad over the rectangle in color().
    virtual void OnPopulateMesh(VertexMesh& mesh);
    // The texture the mesh samples; the default is none.
    virtual TextureRef mainTexture() const { return {}; }
    // Whether the screen point falls on the graphic (cam: the canvas's event camera).
    virtual bool ContainsScreenPoint(Vec2 screen, const Camera* cam);

protected:
    void OnEnable() override { SetVerticesDirty(); }

private:
    friend struct CanvasPass;
    // The mesh for a rectangle of this size (the canvas pass knows it already).
    const VertexMesh& MeshFor(Rect rect);

    Color m_color;
    VertexMesh m_mesh;
    Rect m_meshRect;  // the rectangle the mesh was built for
    bool m_verticesDirty = true;
};

// A graphic that masks (Mask, RectClip) can cut. maskable false draws it whole.
class MaskableGraphic : public Graphic {
public:
    // Layout fields: the graphic's and "maskable".
    static void Reflect(engine::FieldTable<MaskableGraphic>& t);
    bool maskable = true;
};

class MeshEffect : public BaseBehaviour {
public:
    // Rewrites the graphic's mesh (in place: add, move or recolour vertices).
    virtual void ModifyMesh(VertexMesh& mesh);
    // The graphic on the same object, or nullptr.
    Graphic* graphic() const;

protected:
    // An effect that appears, goes or changes marks its graphic's mesh dirty.
    void OnEnable() override { MarkGraphicDirty(); }
    void OnDisable() override { MarkGraphicDirty(); }
    void MarkGraphicDirty() const;
};

}  // namespace keel::uikit
