// A grid as OBJ text: the exact lines, what the preview's reader makes of
// them, and the way back from the text to the same grid.
#include <gtest/gtest.h>

#include "tests/support/grid_text.h"
#include "convert/stream.h"
#include "convert/text.h"
#include "model/base_mesh.h"
#include "sculpt/grid_obj.h"
#include "sculpt/map_export.h"
#include "tests/support/temp_folder.h"

namespace vorlan::sculpt {
namespace {

using test::Lines;
using test::gridFromObjLines;
using test::toVector;

// One row of two quads on the plane z = 0, then the same row raised.
Grid twoQuads() {
    Grid grid;
    grid.s = 1;
    grid.t = 2;
    grid.positions = {{0, 0, 0}, {0.5f, -0.25f, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, 1.25f, 0}, {1, 1, 0}};
    return grid;
}

TEST(GridObjLines, TheLineLayout) {
    MapDescription description;
    description.mapName = "maps/two.png";
    description.type = SculptType::Plane;
    description.typeSource = "from the map's text chunk";
    EXPECT_EQ(toVector(gridObjLines(twoQuads(), description)),
              (Lines{
                  "# Sculpt map \"maps/two.png\": plane, detail 32 (type from the map's text chunk)",
                  "v 0 0 0",
                  "v 0.5 -0.25 0",
                  "v 1 0 0",
                  "v 0 1 0",
                  "v 0.5 1.25 0",
                  "v 1 1 0",
                  "vt 0 0",
                  "vt 0.5 0",
                  "vt 1 0",
                  "vt 0 1",
                  "vt 0.5 1",
                  "vt 1 1",
                  "f 1/1 2/2 5/5 4/4",
                  "f 2/2 3/3 6/6 5/5",
              }));
}

TEST(GridObjLines, TheCommentNamesFlagsAndDetail) {
    MapDescription description;
    description.mapName = "a\nb.png";  // a line break in a name cannot break the line
    description.type = SculptType::Torus;
    description.mirror = true;
    description.invert = true;
    description.detail = 6;
    description.typeSource = "given";
    EXPECT_EQ(mapComment(description), "# Sculpt map \"a?b.png\": torus, mirrored, inverted, detail 6 (type given)");
}

TEST(GridObjLines, NumbersReadBackToTheSameFloats) {
    Grid grid = twoQuads();
    grid.positions[1] = {1.0f / 3.0f, -0.0f, 1e-7f};
    grid.positions[2] = {-0.49803922f, 123456.79f, 0.1f};
    const LineList lines = gridObjLines(grid, {});
    EXPECT_EQ(lines[2], "v 0.33333334 0 0.0000001");
    const Grid back = gridFromObjLines(lines, "text");
    EXPECT_EQ(back.s, grid.s);
    EXPECT_EQ(back.t, grid.t);
    for (std::size_t i = 0; i < grid.positions.size(); ++i) {
        const Vec3 want{grid.positions[i].x + 0.0f, grid.positions[i].y + 0.0f, grid.positions[i].z + 0.0f};
        EXPECT_EQ(back.positions[i], want) << i;
    }
}

TEST(GridObjLines, TheReaderSeesFrontFacesTowardsPlusZ) {
    // Counter-clockwise seen from +z: every computed normal points along +z.
    MemoryStream stream;
    writeTextLines(gridObjLines(twoQuads(), {}), stream);
    stream.setPosition(0);
    model::BaseMesh mesh;
    mesh.loadMeshFromStream("dummy.obj", stream);
    const auto& object = mesh.meshObjects()[0];
    EXPECT_EQ(object.positions.size(), 6u);
    EXPECT_EQ(object.texCoords.size(), 6u);
    ASSERT_EQ(object.normals.size(), 8u);  // one per corner of the two quads
    for (const auto& n : object.normals) {
        EXPECT_EQ(n.x, 0);
        EXPECT_EQ(n.y, 0);
        EXPECT_GT(n.z, 0);
    }
}

}  // namespace
}  // namespace vorlan::sculpt
