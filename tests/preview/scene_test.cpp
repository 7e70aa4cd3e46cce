// The scene's rules: the focal-length setter, repaint notifications, the
// hand-over of OBJ text through PreviewStream, the frames of the scene tree.
#include "preview/document/scene.h"

#include <gtest/gtest.h>

#include <string>

#include "convert/stream.h"
#include "model/obj_reader.h"
#include "model/mesh.h"
#include "preview/document/obj_document.h"
#include "preview/document/transform.h"

namespace vorlan::preview {
namespace {

struct CountingScene : testing::Test {
    Scene scene;
    int changes = 0;
    void SetUp() override {
        scene.onChange = [this] { ++changes; };
    }
};

// OBJ text read into the scene's mesh, as the document's opens hand it over.
void load(Scene& scene, const std::string& text) {
    MemoryStream stream;
    stream.write(text.data(), text.size());
    stream.setPosition(0);
    scene.mesh.loadMeshFromStream("dummy.obj", stream);
}

using FocalLength = CountingScene;

TEST_F(FocalLength, SetterRules) {
    struct Case {
        float value;
        float stored;
        bool repaints;
    } const steps[] = {
        {50, 50, false},   // the value it already has: nothing happens
        {75, 75, true},
        {0, 1, true},      // 0 or less stores 1
        {-3, 1, false},    // ... which it already has
        {2.5f, 2.5f, true},
        {-0.0f, 1, true},
    };
    ASSERT_EQ(scene.camera.focalLength(), 50);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.value);
        const int before = changes;
        scene.camera.setFocalLength(step.value);
        EXPECT_EQ(scene.camera.focalLength(), step.stored);
        EXPECT_EQ(changes - before, step.repaints ? 1 : 0);
    }
}

TEST_F(FocalLength, WheelAtTheEndsCausesNoRepaint) {
    scene.camera.setFocalLength(300);
    const int before = changes;
    scene.camera.setFocalLength(float(zoomedFocalLength(scene.camera.focalLength(), 120)));
    EXPECT_EQ(changes, before);
}

using SceneChanges = CountingScene;

TEST_F(SceneChanges, OrbitMovesTheCameraAboutTheMeshOriginAndRepaints) {
    scene.camera.orbitCamera(0, -90);
    EXPECT_NEAR(scene.camera.position.x, -3, 1e-5);
    EXPECT_NEAR(scene.camera.position.z, 0, 1e-5);
    EXPECT_EQ(changes, 1);
}

TEST_F(SceneChanges, TextureImageIsCopiedAndRevised) {
    EXPECT_FALSE(scene.mesh.hasTextureImage());
    TextureImage image{1, 1, {1, 2, 3, 4}};
    scene.mesh.setTextureImage(image);
    image.pixels[0] = 99;
    EXPECT_TRUE(scene.mesh.hasTextureImage());
    EXPECT_EQ(scene.mesh.getTextureImage().pixels[0], 1);
    EXPECT_EQ(scene.mesh.textureRevision(), 1u);
    scene.mesh.setTextureImage(TextureImage{});
    EXPECT_EQ(scene.mesh.textureRevision(), 2u);
    EXPECT_EQ(changes, 2);
}

TEST_F(SceneChanges, ReadTextReplacesTheMeshAndRepaints) {
    load(scene, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ASSERT_EQ(scene.mesh.meshObjects().count(), 1u);
    EXPECT_EQ(scene.mesh.meshObjects()[0].positions.size(), 3u);
    EXPECT_EQ(scene.mesh.structureRevision(), 1u);
    EXPECT_EQ(changes, 1);
}

TEST_F(SceneChanges, RejectedTextKeepsTheRevisionAndTheNextTextReadsAlone) {
    load(scene, "v 0 0 0\n");
    const auto revision = scene.mesh.structureRevision();
    const int before = changes;

    EXPECT_THROW(load(scene, "v 0 0 0\nbogus 1 2\n"), model::ObjFileError);
    EXPECT_EQ(scene.mesh.structureRevision(), revision);  // the cached drawing stays
    EXPECT_EQ(changes, before);

    // None of the rejected text reaches the reader again.
    load(scene, "v 5 5 5\n");
    ASSERT_EQ(scene.mesh.meshObjects()[0].positions.size(), 1u);
    EXPECT_EQ(scene.mesh.meshObjects()[0].positions[0].x, 5);
}

TEST(SceneTree, DummyCubeTurnsModelPointsIntoWorldPoints) {
    Scene scene;
    const auto& cube = scene.axes;
    const Mat4 frame = objectFrameMatrix(cube.position, cube.direction, cube.up);
    const WindowPoint p = projectToWindow(frame, {1, 2, 3}, 2, 2);  // identity projection: (x + 1) * 0.5 * 2
    // A model point (x, y, z) lies at the world point (y, z, x).
    EXPECT_NEAR(p.x - 1, 2, 1e-6);
    EXPECT_NEAR(p.y - 1, 3, 1e-6);
    EXPECT_NEAR(2 * p.depth - 1, 1, 1e-6);
    const Vector3 target = scene.targetPosition();
    EXPECT_EQ(target.x, 0);
    EXPECT_EQ(target.y, 0);
    EXPECT_EQ(target.z, 0);
}

}  // namespace
}  // namespace vorlan::preview
