#pragma once
// MeshTest: turns its UI object's rectangle into a grid of sizeInterval x sizeInterval cells
// whose vertices wave over time, drawn by the object's MeshGraphic (added when missing).
//
//   auto* wave = panel->AddComponent<MeshTest>();
//   wave->sizeInterval = 8;  wave->x_disturbance = 2;  wave->y_disturbance = 4;
//   // first frame: the grid; every frame after all updates: vertex i moves by sin(2t + i)
//
// The cell size is taken once, on the first frame. Main thread only; the mesh is owned here
// and copied into the graphic each frame.

#include <vector>

#include "platform/engine/component_registry.h"
#include "platform/engine/mesh_data.h"
#include "platform/uikit/base_behaviour.h"
#include "platform/uikit/mesh_graphic.h"

namespace keel::shell {

class MeshTest : public uikit::BaseBehaviour {
public:
    int sizeInterval = 10;  // N: cells along each side
    float x_disturbance = 1;
    float y_disturbance = 1;
    float xInterval = 0;  // cell width, from the first frame
    float yInterval = 0;  // cell height
    std::vector<engine::Vec2> uv;
    std::vector<engine::Vec3> baseVertices;
    std::vector<engine::Vec3> currentVertives;
    std::vector<int> angles;  // the triangle list
    engine::MeshData _mesh;

    void Start() override;
    void LateUpdate() override;

    // Layout fields: "sizeInterval", "x_disturbance", "y_disturbance".
    static void Reflect(engine::FieldTable<MeshTest>& t);

private:
    void BuildBaseVertices();
    void BuildTriangles();
    uikit::MeshGraphic* Renderer();
};

}  // namespace keel::shell
