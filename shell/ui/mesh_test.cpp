// MeshTest: the grid (texture coordinates, vertices, triangles) and its per-frame wave.
#include "shell/ui/mesh_test.h"

#include <cmath>

#include "platform/engine/time.h"

namespace keel::shell {

// Lays a flat grid over the object's rectangle in Start and displaces it with a sine wave in
// LateUpdate, handing the mesh to the MeshGraphic both times. Vertices and texture coordinates
// share one order, i along x outside and j along y inside, so point (i, j) has index i * (n + 1) +
// j, and BuildTriangles depends on that. LateUpdate uses the cell size and uv that Start left
// behind.
void MeshTest::Start() {
    const int n = sizeInterval;
    if (n < 1) return;  // no grid to build
    engine::Rect r = rectTransform() ? rectTransform()->rect() : engine::Rect{};
    xInterval = r.width / static_cast<float>(n);
    yInterval = r.height / static_cast<float>(n);
    uv.clear();
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            uv.push_back({static_cast<float>(i) / static_cast<float>(n),
                          static_cast<float>(j) / static_cast<float>(n)});
    BuildBaseVertices();
    currentVertives = baseVertices;
    BuildTriangles();
    _mesh = {currentVertives, uv, angles};
    if (uikit::MeshGraphic* g = Renderer()) g->SetMesh(_mesh);
}

void MeshTest::LateUpdate() {
    if (uv.empty()) return;  // Start built no grid
    BuildBaseVertices();
    const double t = engine::Time::time();
    // Each frame starts again from the flat grid, so the offsets do not add up over time.
    currentVertives = baseVertices;
    for (size_t i = 0; i < currentVertives.size(); ++i) {
        // The phase advances 2 radians a second, so the wave repeats about every 3.14 s, and each
        // vertex runs 1 radian ahead of the one before. At t = 0 vertex 0 rests, while vertex 1
        // with the default disturbances moves by about -0.84 in x and +0.84 in y.
        const auto s = static_cast<float>(std::sin(2 * t + static_cast<double>(i)));
        currentVertives[i].x -= x_disturbance * s;
        currentVertives[i].y += y_disturbance * s;
    }
    BuildTriangles();
    _mesh.vertices = currentVertives;
    _mesh.triangles = angles;
    _mesh.uv = uv;
    if (uikit::MeshGraphic* g = Renderer()) g->SetMesh(_mesh);
}

void MeshTest::BuildBaseVertices() {
    const int n = sizeInterval;
    baseVertices.clear();
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            baseVertices.push_back(
                {xInterval * static_cast<float>(i), yInterval * static_cast<float>(j), 0});
}

void MeshTest::BuildTriangles() {
    const int n = sizeInterval;
    angles.clear();
    // Cell k's lower-left vertex; the last vertex of each grid line starts no cell.
    int v = 0;
    for (int k = 0; k < n * n; ++k) {
        // With n = 2 the cells start at vertices 0, 1, 3 and 4.
        if (k != 0 && k % n == 0) ++v;
        // Two triangles share the diagonal from v to v + n + 2. With n = 2 the first cell gives 0,
        // 1, 4 and 4, 3, 0.
        angles.insert(angles.end(), {v, v + 1, v + n + 2, v + n + 2, v + n + 1, v});
        ++v;
    }
}

// The lookup is not cached, so each call works with the graphic the object has at that moment.
uikit::MeshGraphic* MeshTest::Renderer() {
    uikit::MeshGraphic* g = GetComponent<uikit::MeshGraphic>();
    return g ? g : gameObject()->AddComponent<uikit::MeshGraphic>();
}

void MeshTest::Reflect(engine::FieldTable<MeshTest>& t) {
    using namespace engine;
    t.Field("sizeInterval", &MeshTest::sizeInterval, Save | Clone | Dump | Script);
    t.Field("x_disturbance", &MeshTest::x_disturbance, Save | Clone | Dump | Script);
    t.Field("y_disturbance", &MeshTest::y_disturbance, Save | Clone | Dump | Script);
}

}  // namespace keel::shell
