// vorlan-cli sculpt check on maps made in the test, run as a program: what it
// prints and its exit status, as text and as JSON; the world's check in the
// export's report, the LSL script beside an exported map, and the help of the
// sculpt commands.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "sculpt/map_png.h"
#include "tests/support/sculpt_maps.h"
#include "tests/support/temp_folder.h"

namespace vorlan {
namespace {

using sculpt::SculptType;
using test::readBytes;
using test::runCli;
using test::TempFolder;

// Runs the sculpt commands on maps built in memory and on the sample from the examples folder, and
// checks how the program judges the way a map will be drawn in the world. The maps are encoded as
// PNG files in a temporary folder, passed to check or made by export, and the printed text, JSON
// and LSL script are searched for expected lines. A map that falls back to the placeholder sphere
// at some level gives status 1 with findings on standard error; mere warnings stay in the report
// with status 0. Small text helpers do the searching, and the distance line for a 1 m cube is
// shared by several tests.
const std::string kSample = VORLAN_SOURCE_DIR "/examples/sample.obj";
const std::string kSampleMap = VORLAN_SOURCE_DIR "/examples/sample_sculpt.png";

// Splits at line ends without keeping them; a line end that closes the text adds no empty line,
// and an empty text gives no lines. The counts checked in the tests below rely on this.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The line that starts with `start`, or "".
std::string lineStarting(const std::string& text, const std::string& start) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test. The first matching line wins.
    for (const auto& line : linesOf(text))
        if (line.rfind(start, 0) == 0) return line;
    return {};
}

// A 1 m cube under factor 1 (radius 0.6 x sqrt 3 = 1.04), worked through the
// viewer's steps: the distance times 0.9 x pi / 3, rounded to hundredths; the
// tangent 1.04 over it, rounded to hundredths, against 0.24, 0.06, 0.03.
//   4.50 m: 4.2411, 4.24; 0.2453 rounds to 0.25: level 3.
//   4.51 m: 4.2506, 4.25; 0.2447 rounds to 0.24: level 2.
//   16.98 m: 16.0033, 16.00; 1.04 (held as 1.03999996) / 16 = 0.0649999976,
//     times 100 is 6.4999998, which single precision holds as 6.5 (a tie,
//     to even): 0.07, level 2.
//   16.99 m: 16.0127, 16.01; 0.06496: 0.06, level 1.
//   31.52 m: 29.7069, 29.71; 0.035005: 0.04, level 1.
//   31.53 m: 29.7163, 29.72; 0.034993: 0.03, level 0.
const std::string kCubeDistances =
    "Distance, 1 x 1 x 1 m prim, LOD factor 1 (official viewer): level 3 up to 4.50 m, 2 up to 16.98 m, 1 up to "
    "31.52 m, 0 farther";

// One map with the result expected for it. The name serves as file name and trace label, and
// `lines` and `findings` are compared by their start, so an entry may stop before a number that is
// not fixed.
struct CheckCase {
    std::string name;
    sculpt::Pixels map;
    SculptType type;
    int status;
    std::vector<std::string> lines;     // lines the report holds
    std::vector<std::string> findings;  // standard error's lines after the first
};

// The type is stored in the PNG itself and not passed as an option, so each run also checks that
// it is read back from the file.
TEST(SculptCheckCli, TableOfMaps) {
    TempFolder folder;
    // The start shared by all findings; a case adds the area where it is exact, as for the flat
    // map's 0, and leaves it off elsewhere.
    const std::string small = "draws the placeholder sphere: its surface area ";
    const CheckCase cases[] = {
        {"flat", test::flatMap(64, 64), SculptType::Sphere, 1,
         {"Upload: 64 x 64 pixels, lossless if the uploader ticks \"lossless\"", "Sampled: 64 x 64 pixels",
          "Level 3: 32 x 32 quads, surface area 0: the placeholder sphere (below 0.002)",
          "Level 2: 16 x 16 quads, surface area 0: the placeholder sphere (below 0.002)",
          "Level 1: 8 x 8 quads, surface area 0: the placeholder sphere (below 0.002)",
          "Level 0: 6 x 6 quads, surface area 0: drawn (the area is not tested at level 0)", kCubeDistances},
         {"  level 3 (32 x 32 quads) " + small + "0 is below 0.002 (the map is too flat or too small)",
          "  level 2 (16 x 16 quads) " + small + "0 is below 0.002 (the map is too flat or too small)",
          "  level 1 (8 x 8 quads) " + small + "0 is below 0.002 (the map is too flat or too small)"}},
        {"tiny", test::sphereMap(64, 64, 0.008), SculptType::Sphere, 1, {"Sampled: 64 x 64 pixels"},
         {"  level 3 (32 x 32 quads) " + small, "  level 2 (16 x 16 quads) " + small, "  level 1 (8 x 8 quads) " + small}},
        // 96 x 64 is stored as 64 x 64; its own size would give 39 x 26 quads.
        {"wide", test::sphereMap(96, 64, 0.45), SculptType::Sphere, 0,
         {"Upload: 64 x 64 pixels, lossless if the uploader ticks \"lossless\"", "Level 3: 32 x 32 quads, surface area ",
          "Note: the upload stores this 96 x 64 map as 64 x 64 pixels (each side to a power of two), and the vertices "
          "read the scaled picture",
          "Note: the world's level 3 draws 32 x 32 quads, not the 39 x 26 this map's own size gives"},
         {}},
        {"large", test::sphereMap(256, 256, 0.45), SculptType::Sphere, 0,
         {"Upload: 256 x 256 pixels, lossy", "Sampled: 256 x 256 pixels",
          "Note: the upload is lossy: a picture of more than 128 x 128 pixels is always compressed with loss, which "
          "moves the vertices by amounts that cannot be known before the upload",
          "Note: viewers before 7.1.10 (Firestorm before 7.1.11) sample the stored 256 x 256 picture at 128 x 128 "
          "pixels (one pixel for 2 x 2)"},
         {}},
        // 64 x 16: 32 x 8, 32 x 8, 16 x 4, 9 x 4 quads from level 3 down; a flat
        // 252 x 60 colour steps: 0.2325 of surface at every level.
        {"oblong", test::rampMap(64, 16), SculptType::Plane, 0,
         {"Level 3: 32 x 8 quads, surface area 0.2325: drawn", "Level 2: 32 x 8 quads, surface area 0.2325: drawn",
          "Level 1: 16 x 4 quads, surface area 0.2325: drawn",
          "Level 0: 9 x 4 quads, surface area 0.2325: drawn (the area is not tested at level 0)"},
         {}},
        // 31 x 31 quads of sqrt 3 at level 3: 1664.5, above 384.
        {"folded", test::foldedMap(64, 64), SculptType::Plane, 1,
         {"Level 2: 16 x 16 quads, surface area 1.732: drawn"},
         {"  level 3 (32 x 32 quads) " + small}},
    };
    // Writes each map to its own file and checks the report on standard output first, then the
    // findings on standard error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string map = folder.write(c.name + ".png", sculpt::encodeMapPng(c.map, c.type));
        const auto result = runCli({"sculpt", "check", map});
        EXPECT_EQ(result.status, c.status) << result.err;
        const auto lines = linesOf(result.out);
        // The two fixed lines are read by index below, so a shorter report must stop the test
        // first.
        ASSERT_GE(lines.size(), 2u) << result.out;
        // The size in this line is the map's own, before the upload scales it: the "wide" case
        // shows 96 x 64 here and 64 x 64 under "Upload".
        EXPECT_EQ(lines[0], "Map: " + map + ", " + std::to_string(c.map.width) + " x " + std::to_string(c.map.height) +
                                " pixels");
        EXPECT_EQ(lines[1], "Type: " + std::string(sculpt::typeName(c.type)) + " (from the map's text chunk)");
        // lineStarting returns an empty string when no line matches, so "not empty" means the
        // expected line was found.
        for (const auto& line : c.lines) EXPECT_FALSE(lineStarting(result.out, line).empty()) << line << "\n" << result.out;
        // Warnings are notes in the report; only a placeholder fails the check.
        const auto errors = linesOf(result.err);
        // A case without findings must leave standard error empty, even when the report carries
        // notes as for "wide" and "large".
        if (c.findings.empty()) {
            EXPECT_EQ(result.err, "");
            continue;
        }
        // One heading plus one line for each finding: the flat map has three findings, for levels
        // 3, 2 and 1, so four lines. Level 0 adds none because its area is not tested. The exact
        // count also catches a finding that was not expected.
        ASSERT_EQ(errors.size(), c.findings.size() + 1) << result.err;
        EXPECT_EQ(errors[0], "The world will not draw sculpt map \"" + map + "\" as intended:");
        // Findings are compared in order, from level 3 downwards, each after the heading at index
        // 0.
        for (std::size_t i = 0; i < c.findings.size(); ++i)
            EXPECT_EQ(errors[i + 1].rfind(c.findings[i], 0), 0u) << errors[i + 1];
    }
}

// The sample must pass without a single note, and without --size its distances are those of a 1 m
// cube.
TEST(SculptCheckCli, TheSampleIsClean) {
    const auto result = runCli({"sculpt", "check", kSampleMap});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(has(result.out, "Note:")) << result.out;
    // The short start selects the line and the comparison then covers all of it, so every distance
    // is checked.
    EXPECT_EQ(lineStarting(result.out, "Distance, 1 x 1 x 1 m prim, LOD factor 1"), kCubeDistances);
    EXPECT_FALSE(lineStarting(result.out, "Distance, 1 x 1 x 1 m prim, LOD factor 2 (Firestorm): level 3 up to ").empty());
    EXPECT_FALSE(lineStarting(result.out, "Level 0: 6 x 6 quads, surface area ").empty());

    // A 2 m cube: radius 0.6 x sqrt 12 = 2.08, level 3 to 2.08 / 0.245 / (0.9 pi / 3) = 9.01 m.
    const auto larger = runCli({"sculpt", "check", "--size", "2", kSampleMap});
    // Only the fixed beginning is matched here; the distance after it is parsed and checked as a
    // number.
    const std::string line = lineStarting(larger.out, "Distance, 2 x 2 x 2 m prim, LOD factor 1 (official viewer): level 3 up to ");
    // Must come before the parsing: on an empty line find gives npos, adding 6 wraps round to 5,
    // and substr would throw for a position past the end.
    ASSERT_FALSE(line.empty()) << larger.out;
    // Skips the six characters of "up to "; stod then reads the number and stops at the blank
    // before "m".
    const double reach = std::stod(line.substr(line.find("up to ") + 6));
    // 0.245 is the ratio at which rounding to hundredths moves from 0.24 to 0.25. The program
    // rounds the distance to hundredths as well, so the result may lie slightly off the exact
    // quotient, hence the tolerance of 0.02.
    EXPECT_NEAR(reach, 2.08 / 0.245 / (0.9 * std::acos(-1.0) / 3), 0.02);
}

// Checks fragments of the JSON together with their indentation and line breaks, so a change of
// layout fails here as well as a change of values.
TEST(SculptCheckCli, JsonHoldsTheVerdictsAndThePixels) {
    TempFolder folder;
    const std::string flat = folder.write("flat.png", sculpt::encodeMapPng(test::flatMap(64, 64), SculptType::Sphere));
    // The option follows the map here, so options are accepted after the file name too.
    auto result = runCli({"sculpt", "check", flat, "--json"});
    EXPECT_EQ(result.status, 1);
    // With --json the findings still go to standard error as text, besides the verdicts in the
    // JSON.
    EXPECT_TRUE(has(result.err, "The world will not draw sculpt map")) << result.err;
    const std::string& json = result.out;
    EXPECT_EQ(json.substr(0, 2), "{\n");
    // The path is escaped by jsonText, since a separator such as a backslash is written
    // differently inside a JSON string.
    EXPECT_TRUE(has(json, "  \"map\": \"" + test::jsonText(flat) + "\",\n")) << json;
    EXPECT_TRUE(has(json, "  \"width\": 64, \"height\": 64,\n"));
    EXPECT_TRUE(has(json, "  \"type\": \"sphere\",\n  \"type_source\": \"from the map's text chunk\",\n"));
    EXPECT_TRUE(has(json, "  \"upload\": {\"width\": 64, \"height\": 64, \"may_be_lossless\": true, \"fitted_to_region\": false},\n"));
    EXPECT_TRUE(has(json, "{\"level\": 3, \"sides\": 32, \"quads\": [32, 32], \"surface_area\": 0, \"verdict\": \"too small\", "
                          "\"placeholder\": true,"));
    // Level 0 has the same area of 0 as level 3 but is not tested, so it is no placeholder; the
    // map still counts as not drawn as intended because of the higher levels.
    EXPECT_TRUE(has(json, "{\"level\": 0, \"sides\": 6, \"quads\": [6, 6], \"surface_area\": 0, \"verdict\": \"not tested\", "
                          "\"placeholder\": false,"));
    EXPECT_TRUE(has(json, "{\"lod_factor\": 1, \"level_up_to\": {\"3\": 4.5, \"2\": 16.98, \"1\": 31.52}}")) << json;
    EXPECT_TRUE(has(json, "  \"drawn_as_intended\": false\n}\n"));

    // The pixels of level 0 on a 64 x 16 plane, 9 x 4 quads: column c reads
    // floor(c / 9 x 64) = 0, 7, 14, 21, 28, 35, 42, 49, 56 and 64 kept on 63;
    // row r reads 4 r, row 4 kept on 15.
    const std::string oblong = folder.write("oblong.png", sculpt::encodeMapPng(test::rampMap(64, 16), SculptType::Plane));
    result = runCli({"sculpt", "check", oblong, "--json"});
    EXPECT_EQ(result.status, 0) << result.err;
    std::string pixels;
    // Builds the expected list row by row, with the columns running fastest: 5 rows of 10
    // vertices, one more each way than the 4 and 9 quads.
    for (const int y : {0, 4, 8, 12, 15})
        for (const int x : {0, 7, 14, 21, 28, 35, 42, 49, 56, 63})
            pixels += (pixels.empty() ? "" : ", ") + std::string("[") + std::to_string(x) + ", " + std::to_string(y) + "]";
    // Sides of 6 mean 36 quads in all, which this oblong map splits as 9 x 4.
    EXPECT_TRUE(has(result.out, "{\"level\": 0, \"sides\": 6, \"quads\": [9, 4], ")) << result.out;
    EXPECT_TRUE(has(result.out, "\"pixels\": [" + pixels + "]}\n")) << result.out;
    EXPECT_TRUE(has(result.out, "  \"findings\": [],\n  \"warnings\": [],\n  \"drawn_as_intended\": true\n}\n"));

    // Mirrored, the columns are read from the right.
    result = runCli({"sculpt", "check", "--mirror", oblong, "--json"});
    EXPECT_TRUE(has(result.out, "  \"mirror\": true, \"invert\": false,\n"));
    // The first row now begins with the last three columns of the list above, 63, 56 and 49, while
    // the row number stays 0.
    EXPECT_TRUE(has(result.out, "\"pixels\": [[63, 0], [56, 0], [49, 0], ")) << result.out;
}

// Covers the script in three situations: --lsl without a name, --lsl with a name, and no --lsl at
// all.
TEST(SculptCheckCli, ExportReportsTheWorldAndWritesTheScript) {
    TempFolder folder;
    // With no name given, the script takes the map's name: ring.png leads to ring.lsl in the same
    // folder.
    auto result = runCli({"sculpt", "export", kSample, "-o", folder / "ring.png", "--lsl", "--scale", "2"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto lines = linesOf(result.out);
    // Lines up to index 12 are read below, so the exact count is a precondition as well as a
    // check.
    ASSERT_EQ(lines.size(), 13u) << result.out;
    EXPECT_EQ(lines[3], "Map: 64 x 64 pixels, 32 x 32 quads");
    EXPECT_EQ(lines[4], "Upload: 64 x 64 pixels, lossless if the uploader ticks \"lossless\"");
    EXPECT_EQ(lines[6].rfind("Level 3: 32 x 32 quads, surface area ", 0), 0u);
    // The prim is the sample's size, 1.271102 x 1.8 x 1.575616, times 2.
    EXPECT_EQ(lines[10].rfind("Distance, 2.542204 x 3.6 x 3.151232 m prim, LOD factor 1 (official viewer): ", 0), 0u);
    EXPECT_EQ(lines[12], "LSL: " + folder / "ring.lsl");
    const std::string script = readBytes(folder / "ring.lsl");
    // The script refers to the map by its file name without folder or extension.
    EXPECT_TRUE(has(script, "string MAP = \"ring\";\n")) << script;
    EXPECT_TRUE(has(script, "PRIM_TYPE, PRIM_TYPE_SCULPT, MAP, PRIM_SCULPT_TYPE_TORUS,\n"));
    // Twice the sample's size on each axis: 2 x 1.271102 = 2.542204, 2 x 1.8 = 3.6 and 2 x
    // 1.575616 = 3.151232.
    EXPECT_TRUE(has(script, "PRIM_SIZE, <2.542204, 3.6, 3.151232>\n"));

    // Each type with the flags, a scale per axis, the script where it is asked for.
    struct Case {
        // The type and flags go to the command line; typeExpression and size are what the script
        // must contain for them. A scale is either one number for all axes or three, so "0.5,1,2"
        // gives 0.635551, 1.8 and 3.151232.
        const char* type;
        std::vector<std::string> flags;
        const char* scale;
        const char* typeExpression;
        const char* size;
    } const cases[] = {
        {"sphere", {}, "1", "PRIM_SCULPT_TYPE_SPHERE", "<1.271102, 1.8, 1.575616>"},
        {"torus", {"--mirror"}, "1,1,1", "PRIM_SCULPT_TYPE_TORUS | PRIM_SCULPT_FLAG_MIRROR", "<1.271102, 1.8, 1.575616>"},
        {"plane", {"--invert"}, "0.5,1,2", "PRIM_SCULPT_TYPE_PLANE | PRIM_SCULPT_FLAG_INVERT", "<0.635551, 1.8, 3.151232>"},
        // 1.271102 is held as 1.27110195; ten times that is held as 12.7110195.
        {"cylinder", {"--mirror", "--invert"}, "10", "PRIM_SCULPT_TYPE_CYLINDER | PRIM_SCULPT_FLAG_MIRROR | PRIM_SCULPT_FLAG_INVERT",
         "<12.7110195, 18.0, 15.75616>"},
    };
    // All cases write the same m.png and setup.lsl, so each run replaces the files of the one
    // before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<std::string> args = {"sculpt", "export", "--type", c.type, "--scale", c.scale};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        // The script's name is joined to the option with "=", whereas a bare --lsl takes its name
        // from the map.
        args.insert(args.end(), {kSample, "-o", folder / "m.png", "--lsl=" + folder / "setup.lsl", "--json"});
        result = runCli(args);
        EXPECT_EQ(result.status, 0) << result.err;
        const std::string script = readBytes(folder / "setup.lsl");
        // The script file is called setup here, yet MAP still names the map, m.
        EXPECT_TRUE(has(script, "string MAP = \"m\";\n")) << script;
        // The comma and line break straight after the expression make the match fail if the script
        // adds a flag that was not asked for.
        EXPECT_TRUE(has(script, std::string("PRIM_TYPE, PRIM_TYPE_SCULPT, MAP, ") + c.typeExpression + ",\n")) << script;
        // A whole number keeps a decimal place in the script: 10 x 1.8 is written as 18.0.
        EXPECT_TRUE(has(script, std::string("PRIM_SIZE, ") + c.size + "\n")) << script;
        EXPECT_TRUE(has(result.out, "  \"lsl\": \"" + test::jsonText(folder / "setup.lsl") + "\",\n")) << result.out;
        EXPECT_TRUE(has(result.out, "  \"world\": {\n    \"upload\": {\"width\": 64, \"height\": 64, ")) << result.out;
    }

    // Without --lsl no script, and the JSON says so.
    std::filesystem::remove(TempFolder::fromUtf8(folder / "m.lsl"));
    result = runCli({"sculpt", "export", kSample, "-o", folder / "m.png", "--json"});
    EXPECT_TRUE(has(result.out, "  \"lsl\": null,\n"));
    // The runs above wrote their script to setup.lsl, so m.lsl, the name a bare --lsl would choose
    // for m.png, must not exist after this run.
    EXPECT_FALSE(std::filesystem::exists(TempFolder::fromUtf8(folder / "m.lsl")));
}

// Checks the first line of each error with its status, then that asking for help is a success
// printed on standard output.
TEST(SculptCheckCli, ErrorsAndHelp) {
    TempFolder folder;
    // Usage mistakes give status 2 and a missing map gives 1. The usage cases name files this test
    // does not create, so the arguments have to be rejected before a missing file is reported.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;  // standard error's first line
    } const cases[] = {
        {{"sculpt", "check", folder / "missing.png"}, 1, "Cannot open file \"" + folder / "missing.png" + "\". "},
        {{"sculpt", "check"}, 2, "vorlan-cli sculpt check: sculpt check takes exactly one MAP"},
        {{"sculpt", "check", "m.png", "--size", "1,0,1"}, 2,
         "vorlan-cli sculpt check: size must be three positive numbers X,Y,Z (or one for all three), not '1,0,1'"},
        {{"sculpt", "check", "m.png", "--type", "cube"}, 2,
         "vorlan-cli sculpt check: type must be sphere, torus, plane or cylinder (or 1 to 4), not 'cube'"},
        {{"sculpt", "export", "--lsl=", "m.obj", "-o", "x.png"}, 2,
         "vorlan-cli sculpt export: option '--lsl=' needs a value after '='"},
        {{"sculpt", "export", "--scale", "1,2", "m.obj", "-o", "x.png"}, 2,
         "vorlan-cli sculpt export: scale must be three numbers X,Y,Z (or one for all three), not '1,2'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto result = runCli(c.args);
        EXPECT_EQ(result.status, c.status);
        // A prefix test: the case for the missing map ends before the system's own words, and
        // usage errors may go on after their first line.
        EXPECT_EQ(result.err.rfind(c.error, 0), 0u) << result.err;
    }

    auto help = runCli({"sculpt", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(linesOf(help.out)[0], "usage: vorlan-cli sculpt {check|export|import} [OPTIONS] ARGS...");
    // The two leading blanks and the blank after each command tie the match to the start of an
    // entry in the command list, not to a mention elsewhere in a line.
    for (const char* command : {"  sculpt check MAP ", "  sculpt export ", "  sculpt import "})
        EXPECT_FALSE(lineStarting(help.out, command).empty()) << command;
    EXPECT_FALSE(lineStarting(help.out, "      --lsl[=FILE.lsl]  ").empty()) << help.out;

    help = runCli({"sculpt", "check", "--help"});
    EXPECT_EQ(help.status, 0);
    const auto lines = linesOf(help.out);
    // Guards the access to the first line and requires that more than the usage line is printed.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "usage: vorlan-cli sculpt check MAP [--type T] [--mirror] [--invert] [--size X,Y,Z] [--json]");
    EXPECT_FALSE(lineStarting(help.out, "  --size X,Y,Z  ").empty()) << help.out;
}

}  // namespace
}  // namespace vorlan
