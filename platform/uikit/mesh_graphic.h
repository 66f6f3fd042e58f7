#pragma once
// MeshGraphic: a graphic whose mesh is handed to it from outside (code or a script) instead of
// being made from its rectangle, drawn in its colour with an optional texture, like any other
// graphic of the canvas.
//
//   auto* g = go->AddComponent<MeshGraphic>();
//   engine::MeshData m;  m.vertices = {...};  m.uv = {...};  m.triangles = {...};
//   g->SetMesh(m);                              // copied; the canvas draws it next frame
//
// Positions are in the object's local space (relative to its pivot), as every graphic's are.
// Main thread only. The texture is a weak reference to an asset its bundle owns.

#include "platform/engine/asset_path.h"
#include "platform/engine/mesh_data.h"
#include "platform/uikit/graphic.h"

namespace keel::uikit {

class MeshGraphic : public MaskableGraphic {
public:
    // Layout fields: the graphic's and "texture" (a texture's path).
    static void Reflect(engine::FieldTable<MeshGraphic>& t);

    // Takes a copy of the mesh and rebuilds the drawn mesh from it.
    void SetMesh(const engine::MeshData& mesh);
    const engine::MeshData& meshData() const { return m_data; }
    engine::Texture2D* texture() const { return m_texture.Get(); }
    void setTexture(engine::Texture2D* texture);

    // The mesh set last, in the graphic's colour; faces naming a missing vertex are skipped.
    void OnPopulateMesh(VertexMesh& mesh) override;
    TextureRef mainTexture() const override;

private:
    engine::AssetPath<engine::Texture2D> texturePath() const { return m_texture; }
    void setTexturePath(engine::AssetPath<engine::Texture2D> p);

    engine::MeshData m_data;
    engine::AssetPath<engine::Texture2D> m_texture;
};

}  // namespace keel::uikit
