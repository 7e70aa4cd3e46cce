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
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace vorlan::rendertest {

enum class Path { Viewer, CliQt, CliEgl };
const char* pathName(Path path);
inline constexpr Path kAllPaths[] = {Path::Viewer, Path::CliQt, Path::CliEgl};

struct CameraStep {
    bool orbit = false;
    float pitch = 0, turn = 0;
    int wheelDelta = 0;
};
inline CameraStep orbit(float pitch, float turn) { return {true, pitch, turn, 0}; }
inline CameraStep wheel(int delta) { return {false, 0, 0, delta}; }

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
QImage render(Path path, const Model& model, const View& view = {});

// How a run of vorlan-cli ended; exitCode is -1 when it crashed or did not
// end within a minute.
struct CliRun {
    int exitCode = -1;
    std::string standardError;
};
// Runs vorlan-cli with `arguments` in this process's environment less the
// variables named in `unset`, plus `extra`.
CliRun runCli(const QStringList& arguments, const QStringList& unset = {}, const QProcessEnvironment& extra = {});
// The variables a program finds a display through, Qt's platform choice
// included: without them it has none to reach, as a file manager's thumbnailer.
inline const QStringList kDisplayVariables{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// The path's drawing; the Viewer path is a top-level SceneViewer.
struct CliResult : CliRun {
    QImage image;
};
CliResult runCliRender(const Model& model, const std::vector<std::string>& options, bool withDisplay = true);
// Writes model.obj (+ model.mtl and texture.png) into `folder`; returns the OBJ's path.
std::string writeModelFiles(const QString& folder, const Model& model);

// A unit quad at the target facing the first camera position, wound
// counter-clockwise on screen (or clockwise), corners with texture
// coordinates (0,0) bottom left to (1,1) top right; `normal` in world
// coordinates (x right, y up, z toward the viewer) for every corner.
std::string facingQuad(float nx = 0, float ny = 0, float nz = 1, bool counterClockwise = true,
                       float offsetRight = 0, float size = 1);
// A picture of one colour with alpha.
QImage uniform(int width, int height, QColor color);

// The lit brightness (lightVertex) of the white material at a world point with a
// world normal, seen from the first camera position, the headlight at (0, 0, 3).
double litWhite(double px, double py, double pz, double nx, double ny, double nz);

inline constexpr QRgb kBackground = 0xff808080;
bool near(QRgb pixel, int r, int g, int b, int tolerance = 0);
std::string describe(QRgb pixel);
// Saves the picture into the build tree's test output for a failed assertion.
void keepForInspection(const QImage& image, const std::string& name);

}  // namespace vorlan::rendertest
