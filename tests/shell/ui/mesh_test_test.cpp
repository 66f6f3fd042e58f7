// MeshTest: the grid it builds on its first frame (texture coordinates, vertices, the triangle
// walk that skips each grid line's last vertex) and the wave it draws every frame after.
#include "shell/ui/mesh_test.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/time.h"
#include "tests/shell/ui/ui_fixture.h"

namespace keel::testing {
namespace {

using engine::Vec2;
using engine::Vec3;
using shell::MeshTest;

class MeshTestTest : public UiTest {
protected:
    MeshTestTest() : UiTest(0.25) {}
    MeshTest* Grid(int n, Vec2 size) {
        auto* m = AddUi("Wave", {400, 300}, size)->AddComponent<MeshTest>();
        m->sizeInterval = n;
        return m;
    }
};

TEST_F(MeshTestTest, OneCellIsFourVerticesAndTwoTriangles) {
    MeshTest* m = Grid(1, {100, 50});
    m->x_disturbance = m->y_disturbance = 0;  // the grid as built
    eng().Tick();
    EXPECT_FLOAT_EQ(m->xInterval, 100);
    EXPECT_FLOAT_EQ(m->yInterval, 50);
    EXPECT_EQ(m->_mesh.vertices,
              (std::vector<Vec3>{{0, 0, 0}, {0, 50, 0}, {100, 0, 0}, {100, 50, 0}}));
    EXPECT_EQ(m->_mesh.uv, (std::vector<Vec2>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(m->_mesh.triangles, (std::vector<int>{0, 1, 3, 3, 2, 0}));

    // The object's graphic draws that mesh (it was added for the grid).
    auto* graphic = m->GetComponent<uikit::MeshGraphic>();
    ASSERT_NE(graphic, nullptr);
    const uikit::VertexMesh& drawn = graphic->mesh();
    ASSERT_EQ(drawn.vertices.size(), 4u);
    EXPECT_EQ(drawn.vertices[3].position, (Vec3{100, 50, 0}));
    EXPECT_EQ(drawn.vertices[3].uv, (Vec2{1, 1}));
    EXPECT_EQ(drawn.indices, (std::vector<uint32_t>{0, 1, 3, 3, 2, 0}));
}

TEST_F(MeshTestTest, EachGridLineStartsItsCellsOneVertexOn) {
    MeshTest* m = Grid(2, {100, 100});
    eng().Tick();
    EXPECT_EQ(m->_mesh.vertices.size(), 9u);
    EXPECT_EQ(m->_mesh.uv[5], (Vec2{0.5f, 1}));               // i = 1, j = 2
    EXPECT_EQ(m->angles, (std::vector<int>{0, 1, 4, 4, 3, 0,  //
                                           1, 2, 5, 5, 4, 1,  //
                                           3, 4, 7, 7, 6, 3,  // vertex 2 starts no cell
                                           4, 5, 8, 8, 7, 4}));
}

TEST_F(MeshTestTest, VerticesWaveWithTimeAndKeepTheFirstFramesCellSize) {
    MeshTest* m = Grid(2, {100, 60});
    m->x_disturbance = 2;
    m->y_disturbance = 3;
    eng().RunFrames(4);
    const double t = engine::Time::time();
    ASSERT_GT(t, 0);
    for (int i : {0, 4, 8}) {
        SCOPED_TRACE(i);
        const Vec3 base{50.0f * static_cast<float>(i / 3), 30.0f * static_cast<float>(i % 3), 0};
        const auto s = static_cast<float>(std::sin(2 * t + i));
        EXPECT_NEAR(m->_mesh.vertices[i].x, base.x - 2 * s, 1e-4f);
        EXPECT_NEAR(m->_mesh.vertices[i].y, base.y + 3 * s, 1e-4f);
        EXPECT_EQ(m->baseVertices[i], base);
        EXPECT_NEAR(m->GetComponent<uikit::MeshGraphic>()->mesh().vertices[i].position.y,
                    base.y + 3 * s, 1e-4f);
    }

    m->rectTransform()->setSizeDelta({400, 400});  // not followed
    eng().Tick();
    EXPECT_EQ(m->baseVertices[8], (Vec3{100, 60, 0}));
}

}  // namespace
}  // namespace keel::testing
