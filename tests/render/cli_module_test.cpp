// vorlan-cli reads a file in two places: `info` in the program itself, `render`
// and `thumbnail` in the preview module it loads, each with its own copy of
// the reader and the text steps. On the repository's own files both places
// must come to the same verdict: a file one accepts the other draws, and a
// file one rejects the other rejects with the same FILE:LINE: message.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>

#include "render_support.h"

namespace vorlan::rendertest {
namespace {

struct Verdict {
    int exitCode = -1;
    std::string readerMessage;  // the line of standard error that names the file
};

Verdict judge(const QStringList& arguments, const std::string& file, bool withDisplay) {
    const CliRun run = runCli(arguments, withDisplay ? QStringList{} : kDisplayVariables);
    Verdict verdict{run.exitCode, {}};
    // Qt may add its own warnings; only the line about the file is compared.
    for (const QByteArray& line : QByteArray::fromStdString(run.standardError).split('\n'))
        if (line.startsWith(QByteArray::fromStdString(file + ":"))) verdict.readerMessage = line.toStdString();
    return verdict;
}

// A pixel neither of render's background nor of the thumbnail's transparent one.
bool drawsSomething(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0 && image.pixel(x, y) != kBackground) return true;
    return false;
}

TEST(CliModule, DrawsWhatTheProgramReadsAndRejectsWhatItRejects) {
    struct Case {
        std::string file;
        std::string rejection;  // empty: the reader accepts the file
    } const cases[] = {
        {VORLAN_EXAMPLES_DIR "/sample.obj", ""},
        {VORLAN_TEST_DATA "/window/box.obj", ""},
        {VORLAN_TEST_DATA "/model/two_groups_textured.obj", ""},
        {VORLAN_TEST_DATA "/convert/model.obj", ":5: 'x' is not a valid floating-point constant."},
        {VORLAN_TEST_DATA "/info/comma.obj", ":1: '1,5' is not a valid floating-point constant."},
    };
    QTemporaryDir folder;
    const QString picture = folder.path() + "/out.png";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = QString::fromStdString(c.file);
        const Verdict info = judge({"info", file}, c.file, true);
        EXPECT_EQ(info.exitCode, c.rejection.empty() ? 0 : 1);
        EXPECT_EQ(info.readerMessage, c.rejection.empty() ? "" : c.file + c.rejection);

        struct Drawing {
            const char* what;
            QStringList arguments;
            bool withDisplay;
        } const drawings[] = {
            {"render on the display", {"render", file, "-o", picture}, true},
            {"render without a display", {"render", file, "-o", picture}, false},
            {"thumbnail", {"thumbnail", "-s", "64", file, picture}, false},
        };
        for (const auto& drawing : drawings) {
            SCOPED_TRACE(drawing.what);
            QFile::remove(picture);
            const Verdict run = judge(drawing.arguments, c.file, drawing.withDisplay);
            EXPECT_EQ(run.exitCode, info.exitCode);
            EXPECT_EQ(run.readerMessage, info.readerMessage);
            if (c.rejection.empty()) {
                const QImage image(picture);
                EXPECT_FALSE(image.isNull());
                EXPECT_TRUE(!image.isNull() && drawsSomething(image));
            } else {
                EXPECT_FALSE(QFile::exists(picture));
            }
        }
    }
}

TEST(CliModule, ReadsTextInTheProgramsCodePage) {
    // A Shift-JIS model whose material library and picture have Japanese
    // names: the picture is found only when the text is read in 932, which
    // the module must take from the program (it has a copy of its own).
    QTemporaryDir folder;
    const QString model = folder.path() + "/model.obj";
    QFile obj(model);
    ASSERT_TRUE(obj.open(QIODevice::WriteOnly));
    obj.write(("mtllib \x8D\xDE\x8E\xBF.mtl\r\n" + facingQuad()).c_str());  // 材質.mtl
    obj.close();
    QFile mtl(folder.path() + QString::fromUtf8("/材質.mtl"));
    ASSERT_TRUE(mtl.open(QIODevice::WriteOnly));
    mtl.write("newmtl a\r\nmap_Kd \x96\xCD\x97\x6C.png\r\n");  // 模様.png
    mtl.close();
    ASSERT_TRUE(uniform(4, 4, QColor(255, 0, 0)).save(folder.path() + QString::fromUtf8("/模様.png"), "PNG"));
    const QString picture = folder.path() + "/out.png";
    struct Case {
        QStringList arguments;
        bool red;
    } const cases[] = {
        {{"render", "--codepage", "932", model, "-o", picture}, true},
        {{"--codepage", "932", "thumbnail", "-s", "64", model, picture}, true},
        {{"render", model, "-o", picture}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QFile::remove(picture);
        const CliRun run = runCli(c.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        const QImage image = QImage(picture).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
        EXPECT_EQ(near(centre, 255, 0, 0, 8), c.red) << describe(centre);
    }
}

}  // namespace
}  // namespace vorlan::rendertest
