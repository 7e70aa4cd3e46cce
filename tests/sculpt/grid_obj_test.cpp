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
    grid.S = 1;
    grid.T = 2;
    grid.Positions = {{0, 0, 0}, {0.5f, -0.25f, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, 1.25f, 0}, {1, 1, 0}};
    return grid;
}

TEST(GridObjLines, TheLineLayout) {
    MapDescription description;
    description.MapName = "maps/two.png";
    description.Type = SculptType::Plane;
    description.TypeSource = "from the map's text chunk";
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
    description.MapName = "a\nb.png";  // a line break in a name cannot break the line
    description.Type = SculptType::Torus;
    description.Mirror = true;
    description.Invert = true;
    description.Detail = 6;
    description.TypeSource = "given";
    EXPECT_EQ(mapComment(description), "# Sculpt map \"a?b.png\": torus, mirrored, inverted, detail 6 (type given)");
}

TEST(GridObjLines, NumbersReadBackToTheSameFloats) {
    Grid grid = twoQuads();
    grid.Positions[1] = {1.0f / 3.0f, -0.0f, 1e-7f};
    grid.Positions[2] = {-0.49803922f, 123456.79f, 0.1f};
    const LineList lines = gridObjLines(grid, {});
    EXPECT_EQ(lines[2], "v 0.33333334 0 0.0000001");
    const Grid back = gridFromObjLines(lines, "text");
    EXPECT_EQ(back.S, grid.S);
    EXPECT_EQ(back.T, grid.T);
    for (std::size_t i = 0; i < grid.Positions.size(); ++i) {
        const Vec3 want{grid.Positions[i].X + 0.0f, grid.Positions[i].Y + 0.0f, grid.Positions[i].Z + 0.0f};
        EXPECT_EQ(back.Positions[i], want) << i;
    }
}

TEST(GridObjLines, TheReaderSeesFrontFacesTowardsPlusZ) {
    // Counter-clockwise seen from +z: every computed normal points along +z.
    TMemoryStream stream;
    WriteTextLines(gridObjLines(twoQuads(), {}), stream);
    stream.SetPosition(0);
    model::TGLBaseMesh mesh;
    mesh.LoadMeshFromStream("dummy.obj", stream);
    const auto& object = mesh.MeshObjects()[0];
    EXPECT_EQ(object.Positions.size(), 6u);
    EXPECT_EQ(object.TexCoords.size(), 6u);
    ASSERT_EQ(object.Normals.size(), 8u);  // one per corner of the two quads
    for (const auto& n : object.Normals) {
        EXPECT_EQ(n.X, 0);
        EXPECT_EQ(n.Y, 0);
        EXPECT_GT(n.Z, 0);
    }
}

}  // namespace
}  // namespace vorlan::sculpt
