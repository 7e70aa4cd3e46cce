/*
 * Draws one test model along three routes and hands back pictures that can be compared pixel for
 * pixel. render either opens the model in an on-screen viewer widget or turns the view into
 * command-line options for a separate vorlan-cli process, whose PNG it loads. Both routes write
 * the model to a temporary folder first and end in the same RGB32 format. The remaining helpers
 * build OBJ text and textures, compute the expected brightness and compare pixels.
 */
#include "render_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <cstdio>

#include "preview/document/obj_document.h"
#include "preview/document/scene.h"
#include "preview/pictures/picture_decoders.h"
#include "preview/render/lighting.h"
#include "preview/widget/scene_viewer.h"

namespace vorlan::rendertest {

const char* pathName(Path path) {
    switch (path) {
    case Path::Viewer: return "viewer";
    case Path::CliQt: return "cli-qt";
    case Path::CliEgl: return "cli-egl";
    }
    return "?";
}

std::string facingQuad(float nx, float ny, float nz, bool counterClockwise, float offsetRight, float size) {
    // World (x, y, z) is the model's (y, z, x).
    const float h = size / 2;
    struct Corner {
        float x, y;
    } corners[4] = {{-h + offsetRight, -h}, {h + offsetRight, -h}, {h + offsetRight, h}, {-h + offsetRight, h}};
    std::string text;
    char line[160];
    for (const auto& c : corners) {
        // The model's x is the world's z, so the constant 0 puts the quad in the world plane z =
        // 0; with size 1 the first corner is written "v 0 -0.5 -0.5".
        std::snprintf(line, sizeof line, "v 0 %.6f %.6f\n", c.x, c.y);
        text += line;
    }
    text += "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    // The same axis shift as for the positions: the world normal (0, 0, 1) is written "vn 1 0 0".
    // The length is kept as given.
    std::snprintf(line, sizeof line, "vn %.6f %.6f %.6f\n", nz, nx, ny);
    text += line;
    text += counterClockwise ? "f 1/1/1 2/2/1 3/3/1 4/4/1\n" : "f 1/1/1 4/4/1 3/3/1 2/2/1\n";
    return text;
}

QImage uniform(int width, int height, QColor color) {
    // Not premultiplied, so a colour with alpha 0 keeps its red, green and blue.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

double litWhite(double px, double py, double pz, double nx, double ny, double nz) {
    // From the first camera position eye space is world space moved by the camera's (0, 0, 3).
    const preview::Scene scene;
    return preview::lightVertex(preview::headlightTermsOf(scene), {float(px), float(py), float(pz - 3)},
                                {float(nx), float(ny), float(nz)})
        .r;
}

// The tolerance is inclusive and applies to each channel by itself: with 2, 253 matches 255 and
// 252 does not. Alpha is ignored.
bool near(QRgb pixel, int r, int g, int b, int tolerance) {
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

std::string describe(QRgb pixel) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d, %d)", qRed(pixel), qGreen(pixel), qBlue(pixel));
    return text;
}

void keepForInspection(const QImage& image, const std::string& name) {
    QDir().mkpath("render_failures");
    image.save(QString("render_failures/%1.png").arg(QString::fromStdString(name)));
}

std::string writeModelFiles(const QString& folder, const Model& model) {
    const QString objPath = folder + "/model.obj";
    QFile obj(objPath);
    if (!obj.open(QIODevice::WriteOnly)) return {};
    std::string text;
    if (model.texture) text.append("mtllib model.mtl\n");
    text.append(model.obj);
    if (model.texture) {
        QFile mtl(folder + "/model.mtl");
        if (!mtl.open(QIODevice::WriteOnly)) return {};
        mtl.write("newmtl skin\nmap_Kd texture.png\n");
        model.texture->save(folder + "/texture.png", "PNG");
    }
    // The text may sit in the file's buffer until obj is destroyed on return, which flushes it
    // before the caller uses the path.
    obj.write(text.data(), qint64(text.size()));
    return objPath.toStdString();
}

CliRun runCli(const QStringList& arguments, const QStringList& unset, const QProcessEnvironment& extra) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : unset) environment.remove(name);
    // Inserted after the removals, so a variable named in both lists ends up with the value from
    // extra.
    for (const QString& key : extra.keys()) environment.insert(key, extra.value(key));
    process.setProcessEnvironment(environment);
    process.start(VORLAN_CLI, arguments);
    CliRun run;
    // Also false when the program could not be started; either way the caller gets the default
    // exit code of -1.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardError = process.readAllStandardError().toStdString();
    return run;
}

CliResult runCliRender(const Model& model, const std::vector<std::string>& options, bool withDisplay) {
    QTemporaryDir folder;
    const std::string objPath = writeModelFiles(folder.path(), model);
    const QString out = folder.path() + "/out.png";
    QStringList arguments{"render"};
    for (const auto& option : options) arguments << QString::fromStdString(option);
    arguments << QString::fromStdString(objPath) << "-o" << out;

    CliResult result{runCli(arguments, withDisplay ? QStringList{} : QStringList{"DISPLAY", "WAYLAND_DISPLAY"}), {}};
    // The picture is read into memory here, before the temporary folder is deleted on return;
    // without an output file it stays null.
    if (QFile::exists(out)) result.image = QImage(out);
    return result;
}

namespace {

QImage renderInViewer(const Model& model, const View& view) {
    // The model's files on disk, opened as the window opens them.
    QTemporaryDir folder;
    preview::ObjDocument document(preview::pictureDecoders());
    preview::Scene& scene = document.scene();
    document.open(writeModelFiles(folder.path(), model));

    // The steps must run in order, since each wheel step starts from the focal length the previous
    // one left.
    for (const auto& step : view.steps) {
        if (step.orbit)
            scene.camera.orbitCamera(step.pitch, step.turn);
        else
            scene.camera.setFocalLength(
                float(preview::zoomedFocalLength(scene.camera.focalLength(), step.wheelDelta)));
    }

    // Declared after the document, so it is destroyed first, while the scene it was given still
    // exists.
    preview::SceneViewer viewer(scene);
    viewer.resize(view.width, view.height);
    viewer.show();
    if (!QTest::qWaitForWindowExposed(&viewer)) ADD_FAILURE() << "the viewer was never shown";
    return viewer.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QImage render(Path path, const Model& model, const View& view) {
    if (path == Path::Viewer) return renderInViewer(model, view);
    std::vector<std::string> options{"--size", std::to_string(view.width) + "x" + std::to_string(view.height)};
    for (const auto& step : view.steps) {
        if (step.orbit) {
            char text[64];
            std::snprintf(text, sizeof text, "%g,%g", double(step.pitch), double(step.turn));
            options.insert(options.end(), {"--orbit", text});
        } else {
            options.insert(options.end(), {"--wheel", std::to_string(step.wheelDelta)});
        }
    }
    const CliResult result = runCliRender(model, options, path == Path::CliQt);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    if (result.image.isNull()) return {};
    // Checked before the conversion below, which would drop the alpha channel and hide it.
    EXPECT_FALSE(result.image.hasAlphaChannel());
    return result.image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace vorlan::rendertest
