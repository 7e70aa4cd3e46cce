// vorlan-cli sculpt export and sculpt import, run as a program: the sample's
// map and report, the options, the way back to OBJ text, and the error paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "convert/path_rules.h"
#include "tests/support/system_words.h"
#include "tests/support/temp_folder.h"
#include "tests/support/png_chunks.h"

namespace vorlan {
namespace {

using test::readBytes;
using test::runCli;
using test::jsonText;
using test::TempFolder;

// Runs the command-line program through runCli and checks its exit status, standard output and
// standard error separately, then reads back the files it wrote. One test exports the sample, and
// the next imports such an exported map again. The last two walk tables of failing commands, where
// status 1 means that the work failed and status 2 that the arguments were wrong. Tests that touch
// files make their own TempFolder, so none relies on what another left behind.
const std::string kSample = VORLAN_SOURCE_DIR "/examples/sample.obj";

// The kinds come back in file order, so comparing the result checks the sequence of the chunks as
// well as their presence.
std::vector<std::string> chunkKinds(const std::string& file) {
    std::vector<std::string> kinds;
    for (const auto& chunk : test::pngChunks(readBytes(file))) kinds.push_back(chunk.kind);
    return kinds;
}

// rfind with position 0 can match only at the start of the line, which makes it a starts-with test
// whose bool adds 0 or 1. Callers pass the space after the keyword: "v " leaves out "vt" lines,
// which a bare "v" would count too.
std::size_t countLines(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) count += line.rfind(prefix, 0) == 0;
    return count;
}

TEST(SculptCli, ExportsTheSampleAndReportsTheBuildersNumbers) {
    TempFolder folder;
    auto result = runCli({"sculpt", "export", kSample, "-o", folder / "sample.map"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The whole text is compared, so a change to the wording, the order of the lines or the number
    // format fails here.
    EXPECT_EQ(result.out,
              "Prim size: 1.271102, 1.8, 1.575616\n"
              "Offset: 0, 0, 0\n"
              "Type: torus (column 32 meets column 0 and row 32 meets row 0: torus)\n"
              "Map: 64 x 64 pixels, 32 x 32 quads\n");
    // The extension is forced to .png.
    EXPECT_FALSE(std::filesystem::exists(folder / "sample.map"));
    // The tEXt chunk carries the sculpt type; the import test depends on it when it reads "torus"
    // without a --type option.
    EXPECT_EQ(chunkKinds(folder / "sample.png"), (std::vector<std::string>{"IHDR", "tEXt", "IDAT", "IEND"}));
    const sculpt::Pixels map = test::pngPixels(readBytes(folder / "sample.png"));
    EXPECT_EQ(map.width, 64);
    EXPECT_EQ(map.height, 64);

    // Converted first under mode 4 (y, z, x), a size, a type, as JSON.
    result = runCli({"sculpt", "export", "--mode", "4", "--size", "128x96", "--type", "cylinder", kSample, "-o",
                     folder / "turned.png", "--json"});
    // The warning expected below does not make the run fail: the status stays 0 and the map is
    // still written.
    EXPECT_EQ(result.status, 0) << result.err;
    // The size is the first run's, turned by mode 4: (1.271102, 1.8, 1.575616) taken as y, z, x
    // gives (1.8, 1.575616, 1.271102). The quads remain 32 x 32 because --size changes the pixels
    // and not the model's grid.
    EXPECT_EQ(result.out,
              "{\n"
              "  \"map\": \"" + jsonText(folder / "turned.png") + "\",\n"
              "  \"width\": 128, \"height\": 96,\n"
              "  \"quads\": [32, 32],\n"
              "  \"type\": \"cylinder\",\n"
              "  \"type_reason\": \"given\",\n"
              "  \"size\": [1.8, 1.575616, 1.271102],\n"
              "  \"offset\": [0, 0, 0],\n"
              "  \"warnings\": [\"the world reads a 128 x 96 map as 37 x 27 quads, not the model's 32 x 32\"]\n"
              "}\n");
    EXPECT_EQ(test::pngPixels(readBytes(folder / "turned.png")).width, 128);
}

TEST(SculptCli, ImportsAMapAsTheOpenWould) {
    TempFolder folder;
    // ASSERT stops the test here on failure, since everything below reads this map.
    ASSERT_EQ(runCli({"sculpt", "export", kSample, "-o", folder / "sample.png"}).status, 0);

    auto result = runCli({"sculpt", "import", folder / "sample.png", "-o", folder / "back.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "type: torus (from the map's text chunk)\ngrid: 32 x 32 quads at detail 32\n");
    // The command was given back.txt, yet the text is read from back.obj: import forces its
    // extension as export does.
    const std::string text = readBytes(folder / "back.obj");
    // Lines end in CR LF, so the text before the first "\r\n" is exactly the heading.
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "# Sculpt map \"" + folder / "sample.png" + "\": torus, detail 32 (type from the map's text chunk)");
    // 32 quads along a side need 33 vertices, so the full grid has 33 x 33 = 1089, each with its
    // own texture coordinate. The torus closes on itself, but its seam vertices are still written
    // on both sides.
    EXPECT_EQ(countLines(text, "v "), 33u * 33u);
    EXPECT_EQ(countLines(text, "vt "), 33u * 33u);
    EXPECT_EQ(countLines(text, "f "), 32u * 32u);

    // The lower detail, flags and scale, to standard output.
    result = runCli({"sculpt", "import", "--type", "sphere", "--detail", "6", "--mirror", "--invert", "--scale",
                     "2,2,0.5", folder / "sample.png", "-o", "-"});
    EXPECT_EQ(result.status, 0) << result.err;
    // With "-o -" the OBJ text itself is standard output and starts with the heading, so no report
    // line may come before it.
    EXPECT_EQ(result.out.substr(0, result.out.find("\r\n")),
              "# Sculpt map \"" + folder / "sample.png" + "\": sphere, mirrored, inverted, detail 6 (type given)");
    // Detail 6 means 6 quads and so 7 vertices a side: 49 vertices and 36 faces.
    EXPECT_EQ(countLines(result.out, "v "), 7u * 7u);
    EXPECT_EQ(countLines(result.out, "f "), 6u * 6u);
    // Row 0 is the sphere's pole: every vertex reads pixel (32, 0); x is negated
    // by the mirror (with invert too the columns keep their order), then scaled.
    std::istringstream lines(result.out);
    std::string line;
    // Drops the heading, so that the next line read is the first vertex.
    std::getline(lines, line);
    std::vector<std::string> rowZero;
    // One row at detail 6 is 7 vertices. The loop ends early if the output is too short, and the
    // size check below then reports it.
    for (int i = 0; i < 7 && std::getline(lines, line); ++i) rowZero.push_back(line);
    ASSERT_EQ(rowZero.size(), 7u);
    for (const auto& vertex : rowZero) EXPECT_EQ(vertex, rowZero.front());
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(rowZero.front().c_str(), "v %f %f %f", &x, &y, &z), 3);
    // Column 32 is the middle of the 64 pixel wide map, and row 0 is its edge at the pole.
    const sculpt::Rgb pole = test::pngPixels(readBytes(folder / "sample.png")).at(32, 0);
    // A channel from 0 to 255 becomes -0.5 to 0.5 and is then scaled. A red of 255 gives 0.5 * 2 =
    // 1, which the mirror turns into -1; a blue of 0 gives -0.5 * 0.5 = -0.25.
    EXPECT_FLOAT_EQ(x, -(static_cast<float>(pole.r) / 255.0f - 0.5f) * 2);
    EXPECT_FLOAT_EQ(y, (static_cast<float>(pole.g) / 255.0f - 0.5f) * 2);
    EXPECT_FLOAT_EQ(z, (static_cast<float>(pole.b) / 255.0f - 0.5f) * 0.5f);
}

TEST(SculptCli, WorkErrorsNameTheFileAndWriteNothing) {
    TempFolder folder;
    // Four bytes, one for each of the 2 x 2 pixels. The picture has to be readable as a PNG for
    // the refusal to be about its missing colour.
    const std::string grey = folder.write("grey.png", test::encodePng(2, 2, 0, 1, std::string(4, '\x40')));
    // The message leaves out the final newline, which the loop adds. The system's own words for a
    // failed open come from openFailureWords for the same path, so they are not fixed here.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } const cases[] = {
        {{"sculpt", "import", folder / "missing.png", "-o", folder / "out.obj"},
         "Cannot open file \"" + folder / "missing.png" + "\". " + test::openFailureWords(folder / "missing.png")},
        {{"sculpt", "import", grey, "-o", folder / "out.obj"},
         "Cannot read picture \"" + grey + "\": a sculpt map needs colour channels, and this PNG is grey"},
        {{"sculpt", "export", VORLAN_TEST_DATA "/sculpt/off_grid.obj", "-o", folder / "out.png"},
         "Cannot export a sculpt map from \"" + fullPathOrName(VORLAN_TEST_DATA "/sculpt/off_grid.obj") +
             "\": corner 3 of face 1 has the "
         "texture coordinate (0.4, 1), which is off the grid of 2 x 1 quads that the other corners make"},
        // The preview's reader refuses the text first, with its line.
        {{"sculpt", "export", VORLAN_TEST_DATA "/convert/model.obj", "-o", folder / "out.png"},
         fullPathOrName(VORLAN_TEST_DATA "/convert/model.obj") + ":5: 'x' is not a valid floating-point constant."},
        {{"sculpt", "export", folder / "missing.obj", "-o", folder / "out.png"},
         "Cannot open file \"" + folder / "missing.obj" + "\". " + test::openFailureWords(folder / "missing.obj")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto result = runCli(c.args);
        EXPECT_EQ(result.status, 1);
        // Equality over the whole of standard error also shows that no usage text follows, unlike
        // for usage errors.
        EXPECT_EQ(result.err, c.message + "\n");
        EXPECT_EQ(result.out, "");
    }
    // The folder is shared by all the cases, so one listing after the loop covers them together:
    // neither out.obj nor out.png may exist, nor any partial file under another name.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"grey.png"});
}

TEST(SculptCli, UsageErrors) {
    // This test creates no such file. The cases expect status 2 and a complaint about the
    // arguments, so the arguments have to be judged before a missing input is reported.
    const std::string map = "m.png";
    // Options belong to one subcommand: --size is unknown to import and --mirror to export. In
    // "1,2,inf" there are three fields, but the last is not finite, so it is refused like a
    // missing one.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } const cases[] = {
        {{"sculpt"}, "vorlan-cli sculpt: missing subcommand"},
        {{"sculpt", "imprt"}, "vorlan-cli sculpt: unknown subcommand 'imprt' (did you mean 'import'?)"},
        {{"sculpt", "import", map}, "vorlan-cli sculpt import: missing -o OUTPUT"},
        {{"sculpt", "import", "-o", "x.obj"}, "vorlan-cli sculpt import: sculpt import takes exactly one MAP"},
        {{"sculpt", "import", "--type", "cube", map, "-o", "x"},
         "vorlan-cli sculpt import: type must be sphere, torus, plane or cylinder (or 1 to 4), not 'cube'"},
        {{"sculpt", "import", "--detail", "12", map, "-o", "x"},
         "vorlan-cli sculpt import: detail must be 32, 16, 8 or 6, not '12'"},
        {{"sculpt", "import", "--scale", "1,2", map, "-o", "x"},
         "vorlan-cli sculpt import: scale must be three numbers X,Y,Z, not '1,2'"},
        {{"sculpt", "import", "--scale", "1,2,inf", map, "-o", "x"},
         "vorlan-cli sculpt import: scale must be three numbers X,Y,Z, not '1,2,inf'"},
        {{"sculpt", "import", "--size", "4x4", map, "-o", "x"},
         "vorlan-cli sculpt import: unknown option '--size'"},
        {{"sculpt", "export", "--size", "1x64", "m.obj", "-o", "x"},
         "vorlan-cli sculpt export: size must be WxH, each from 2 to 32768, not '1x64'"},
        {{"sculpt", "export", "--size", "64", "m.obj", "-o", "x"},
         "vorlan-cli sculpt export: size must be WxH, each from 2 to 32768, not '64'"},
        {{"sculpt", "export", "--mode", "9", "m.obj", "-o", "x"},
         "vorlan-cli sculpt export: mode must be a number from 0 to 7, not '9'"},
        {{"sculpt", "export", "m.obj", "-o", "-"},
         "vorlan-cli sculpt export: -o needs a file name: a map is not written to standard output"},
        {{"sculpt", "export", "--mirror", "m.obj", "-o", "x"},
         "vorlan-cli sculpt export: unknown option '--mirror'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto result = runCli(c.args);
        EXPECT_EQ(result.status, 2);
        // Only the first line is the message; the usage text comes after it and is looked for
        // separately.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.message);
        EXPECT_NE(result.err.find("usage: vorlan-cli sculpt"), std::string::npos);
        EXPECT_EQ(result.out, "");
    }
    // Help succeeds without the model and -o that an export needs, and it goes to standard output
    // rather than standard error.
    const auto help = runCli({"sculpt", "export", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, "usage: vorlan-cli sculpt export [--type T] [--size WxH] [--mode N] MODEL -o OUT.png [--json]\n");
}

}  // namespace
}  // namespace vorlan
