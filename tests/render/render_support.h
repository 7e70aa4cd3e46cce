// One model drawn three ways: in the viewer widget (read back with
// grabFramebuffer), and by vorlan-cli render through Qt's offscreen context
// and through EGL with no display. Pixel helpers and the lighting rule the
// assertions are computed from.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

namespace vorlan::rendertest {

enum class Path { Viewer, CliQt, CliEgl };
const char* PathName(Path path);
inline constexpr Path kAllPaths[] = {Path::Viewer, Path::CliQt, Path::CliEgl};

struct CameraStep {
    bool orbit = false;
    float pitch = 0, turn = 0;
    int wheelDelta = 0;
};
inline CameraStep Orbit(float pitch, float turn) { return {true, pitch, turn, 0}; }
inline CameraStep Wheel(int delta) { return {false, 0, 0, delta}; }

struct Model {
    Model(std::string objText, std::optional<QImage> picture = std::nullopt)
        : obj(std::move(objText)), texture(std::move(picture)) {}
    std::string obj;
    // A picture (rows top-down) that the model's material library names, saved
    // as PNG; without one the open makes the texture plain white.
    std::optional<QImage> texture;
};

struct View {
    int width = 378, height = 355;
    std::vector<CameraStep> steps;
};

// The picture as the path draws it, in QImage::Format_RGB32. Fails the
// current test (and returns a null image) when the path fails.
QImage Render(Path path, const Model& model, const View& view = {});

// The path's drawing; the Viewer path is a top-level TGLSceneViewer.
struct CliResult {
    int exitCode = -1;
    std::string standardError;
    QImage image;
};
CliResult RunCliRender(const Model& model, const std::vector<std::string>& options, bool withDisplay = true);
// Writes model.obj (+ model.mtl and texture.png) into `folder`; returns the OBJ's path.
std::string WriteModelFiles(const QString& folder, const Model& model);

// A unit quad at the target facing the first camera position, wound
// counter-clockwise on screen (or clockwise), corners with texture
// coordinates (0,0) bottom left to (1,1) top right; `normal` in world
// coordinates (x right, y up, z toward the viewer) for every corner.
std::string FacingQuad(float nx = 0, float ny = 0, float nz = 1, bool counterClockwise = true,
                       float offsetRight = 0, float size = 1);
// A picture of one colour with alpha.
QImage Uniform(int width, int height, QColor color);

// The lit brightness (LightVertex) of the white material at a world point with a
// world normal, seen from the first camera position, the headlight at (0, 0, 3).
double LitWhite(double px, double py, double pz, double nx, double ny, double nz);

inline constexpr QRgb kBackground = 0xff808080;
bool Near(QRgb pixel, int r, int g, int b, int tolerance = 0);
std::string Describe(QRgb pixel);
// Saves the picture into the build tree's test output for a failed assertion.
void KeepForInspection(const QImage& image, const std::string& name);

}  // namespace vorlan::rendertest
