// vorlan-cli render's own contract: options, errors and exit status, the
// picture's size and format, the conversion mode.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "render_support.h"

namespace vorlan::rendertest {
namespace {

// The 640 x 200 picture is far from square, so swapped sides or a scale fitted to the width would
// show.
TEST(CliRender, SizeAndRgbPicture) {
    const CliResult result = runCliRender({facingQuad()}, {"--size", "640x200"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.image.size(), QSize(640, 200));
    EXPECT_FALSE(result.image.hasAlphaChannel());
    // The scale does not depend on the viewer's size: the quad is 126 pixels wide.
    const QImage image = result.image.convertToFormat(QImage::Format_RGB32);
    int drawn = 0;
    // Row 60 lies 40 pixels above the middle row, 100, and so inside the square quad, which
    // reaches 63 pixels each way. The tolerance of 1 leaves room for how an edge pixel is rounded.
    for (int x = 0; x < 640; ++x) drawn += image.pixel(x, 60) != kBackground ? 1 : 0;
    EXPECT_NEAR(drawn, 126, 1);
}

TEST(CliRender, ModeConvertsBeforeDrawing) {
    // A small quad right of the target; mode 3 negates the model's y and z,
    // which carries it to the left and keeps it facing the camera.
    const Model model{facingQuad(0, 0, 1, true, 0.6f, 0.4f)};
    struct Case {
        std::vector<std::string> options;
        bool right;
    } const cases[] = {{{}, true}, {{"--mode", "0"}, true}, {{"--mode", "3"}, false}};
    for (const auto& c : cases) {
        // A case without options has no second element, so emptiness is tested before the mode's
        // value is read.
        SCOPED_TRACE(c.options.empty() ? "no mode" : c.options[1]);
        const CliResult result = runCliRender(model, c.options);
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        const QImage image = result.image.convertToFormat(QImage::Format_RGB32);
        // The two columns mirror each other about the centre, between 188 and 189. The offset of
        // 0.6 at 126 pixels per unit is 75.6, so 76 lands in the middle of the quad, which is only
        // about 50 pixels wide.
        const QRgb right = image.pixel(189 + 76, 165), left = image.pixel(188 - 76, 165);
        // Both sides are checked in each case, so a quad that is missing or drawn twice fails too.
        EXPECT_EQ(near(right, 255, 255, 255), c.right) << describe(right);
        EXPECT_EQ(near(left, 255, 255, 255), !c.right) << describe(left);
    }
}

TEST(CliRender, UsageErrorsExitWith2) {
    const std::vector<std::string> cases[] = {
        {"--size", "0x10"}, {"--size", "100"},  {"--size", "axb"},   {"--orbit", "10"}, {"--orbit", "a,b"},
        {"--wheel", "1.5"}, {"--mode", "8"},    {"--zoom", "120"},
    };
    for (const auto& options : cases) {
        SCOPED_TRACE(options[0] + " " + options[1]);
        const CliResult result = runCliRender({facingQuad()}, options);
        EXPECT_EQ(result.exitCode, 2) << result.standardError;
        EXPECT_NE(result.standardError.find("usage: vorlan-cli render"), std::string::npos) << result.standardError;
        EXPECT_TRUE(result.image.isNull());
    }
    QProcess process;
    // Started directly, because runCliRender takes no output path from its caller. Status 2 rather
    // than 1 shows that the arguments are judged before the file's contents matter.
    process.start(VORLAN_CLI, {"render", "model.obj"});  // no -o
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
}

TEST(CliRender, WorkErrorsExitWith1AndWriteNothing) {
    QTemporaryDir folder;
    const QString out = folder.path() + "/out.png";
    struct Case {
        const char* what;
        QString file;
        std::string expected;  // part of the message on standard error
    } cases[] = {
        {"missing file", folder.path() + "/missing.obj", "Cannot open file"},
        {"rejected text", folder.path() + "/bad.obj", "/bad.obj:3: "},
    };
    QFile bad(folder.path() + "/bad.obj");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("v 0 0 0\nv 1 0 0\nbogus 1 2\n");
    // Closing flushes the buffered text to disk; otherwise the program could read an empty file
    // and never meet the bad line.
    bad.close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess process;
        process.start(VORLAN_CLI, {"render", c.file, "-o", out});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 1);
        const std::string error = process.readAllStandardError().toStdString();
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // Both cases share this path, so a picture left by the first would also fail the second.
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST(CliRender, UnwritableOutputIsAnError) {
    QTemporaryDir folder;
    const std::string obj = writeModelFiles(folder.path(), {facingQuad()});
    QProcess process;
    // The model is valid and only the output's folder is missing, so the failure can come only
    // from writing and counts as a work error, 1, not a usage error.
    process.start(VORLAN_CLI, {"render", QString::fromStdString(obj), "-o", folder.path() + "/no/such/folder/out.png"});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_NE(process.readAllStandardError().indexOf("Cannot create file"), -1);
}

}  // namespace
}  // namespace vorlan::rendertest
