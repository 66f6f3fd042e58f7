// MeshGraphic: copies the mesh it is given into the graphic's vertex mesh.
#include "platform/uikit/mesh_graphic.h"

namespace keel::uikit {

// Holds its own copy of a mesh and replays it when the graphic's vertices are built. SetMesh and
// the texture setters only store their input and mark the vertices dirty; OnPopulateMesh turns the
// stored arrays into coloured vertices and checked triangles. Face indices are passed on
// unshifted, so the mesh must arrive without vertices of its own.
void MeshGraphic::Reflect(engine::FieldTable<MeshGraphic>& t) {
    using namespace engine;
    t.Base<MaskableGraphic>();
    t.Property("texture", &MeshGraphic::texturePath, &MeshGraphic::setTexturePath,
               Save | Clone | Dump | Script);
}

void MeshGraphic::SetMesh(const engine::MeshData& mesh) {
    m_data = mesh;
    SetVerticesDirty();
}

void MeshGraphic::setTexture(engine::Texture2D* texture) {
    setTexturePath({texture ? texture->name() : std::string(), texture});
}

void MeshGraphic::setTexturePath(engine::AssetPath<engine::Texture2D> p) {
    m_texture = std::move(p);
    SetVerticesDirty();
}

void MeshGraphic::OnPopulateMesh(VertexMesh& mesh) {
    const size_t count = m_data.vertices.size();
    mesh.vertices.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // The uv list may be shorter than the vertex list: with 4 vertices and 2 uvs, vertices 2
        // and 3 get a default Vec2.
        Vec2 uv = i < m_data.uv.size() ? m_data.uv[i] : Vec2{};
        mesh.vertices.push_back({m_data.vertices[i], color(), uv});
    }
    auto valid = [count](int index) { return index >= 0 && static_cast<size_t>(index) < count; };
    const std::vector<int>& tri = m_data.triangles;
    // An incomplete last face is dropped: 7 indices give two triangles and the seventh is ignored.
    for (size_t f = 0; f + 2 < tri.size(); f += 3)
        if (valid(tri[f]) && valid(tri[f + 1]) && valid(tri[f + 2]))
            mesh.AddTriangle(static_cast<uint32_t>(tri[f]), static_cast<uint32_t>(tri[f + 1]),
                             static_cast<uint32_t>(tri[f + 2]));
}

TextureRef MeshGraphic::mainTexture() const {
    const engine::Texture2D* t = texture();
    return t ? TextureRef{&t->image(), 0} : TextureRef{};
}

}  // namespace keel::uikit
