#pragma once
// MeshData: a mesh built by code or scripts: vertex positions, one texture coordinate per
// vertex and a triangle list (three vertex indices a face).
//
//   MeshData quad;
//   quad.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
//   quad.uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
//   quad.triangles = {0, 1, 2, 2, 3, 0};
//
// A plain value; any thread. Whoever draws it skips faces that name a vertex it does not have.

#include <vector>

#include "platform/engine/math.h"

namespace keel::engine {

struct MeshData {
    std::vector<Vec3> vertices;
    std::vector<Vec2> uv;  // missing entries count as (0, 0)
    std::vector<int> triangles;
};

}  // namespace keel::engine
