// vorlan-cli info on fixture files copied into a temporary folder: the JSON of
// what an open makes of them, reader errors as FILE:LINE: MESSAGE, and usage.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "tests/support/temp_folder.h"

namespace vorlan::test {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Runs the info command on copies of fixture files and checks the mesh facts it prints as JSON or
// plain text, and the errors it reports. Each case builds a fresh temporary folder, copies its
// fixture there, runs the program and compares the result with an expected file or text. Because
// the output holds full paths that change from run to run, expected JSON files carry a placeholder
// that is replaced with the model's real folder before comparing. Other tests compare runs with
// each other: the same text under different line ends, and brief against full JSON.
const fs::path kInfoData = fs::path(VORLAN_TEST_DATA) / "info";

// Owns a temporary folder and copies fixtures into it under their own names; add() returns the
// path of the copy, which is a folder when the fixture is one.
class InfoFolder {
public:
    InfoFolder() : m_path(TempFolder::fromUtf8(m_temp.path())) {}
    const fs::path& path() const { return m_path; }

    // Copies a fixture file or folder of tests/data/info into the folder.
    fs::path add(const std::string& fixture) const {
        const fs::path target = m_path / fixture;
        // The recursive option matters for "textured", a folder whose library and picture must lie
        // beside the model; a single file is copied the same way without it.
        fs::copy(kInfoData / fixture, target, fs::copy_options::recursive);
        return target;
    }

private:
    // Declared before m_path because the constructor derives m_path from it, and members are built
    // in declaration order.
    TempFolder m_temp;
    fs::path m_path;
};

// An unreadable file is recorded as a test failure, but the function still returns, with an empty
// string, so the caller's comparison also runs.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text is taken by value and changed in place. The search resumes after the inserted text:
// turning "\n" into "\r\n" would otherwise find the "\n" just inserted again and never end. An
// empty `from` matches at every position, so it must not be passed.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The fixture and the file differ when a whole folder is copied: for "textured" the file is
// "textured/model.obj".
struct JsonCase {
    const char* fixture;  // copied into the folder
    const char* file;     // the file given to info, relative to the folder
    const char* what;     // what the case shows
};

// The expected output lies in tests/data/info/expected/<file's stem>.json, with
// @DIR@ for the folder that holds the model.
TEST(CliInfo, JsonFullDescribesTheMeshThePreviewWouldGet) {
    const std::vector<JsonCase> cases = {
        {"empty.obj", "empty.obj", "an empty text: one mesh object with nothing in it"},
        {"same_name.obj", "same_name.obj", "g a twice shares a group; g a after a face starts another"},
        {"letter_case.obj", "letter_case.obj", "Leg and leg are two groups"},
        {"usemtl.obj", "usemtl.obj", "usemtl first: an unnamed group; after g: nothing; after faces: a new group"},
        {"strip.obj", "strip.obj", "t and q make a strip; usemtl after it starts an unnamed polygon group"},
        {"latin1.obj", "latin1.obj", "a Windows-1252 e-acute reaches the reader as byte 233, U+00E9"},
        {"missing_normals.obj", "missing_normals.obj", "computed normals, zero where no direction exists"},
        {"bom.obj", "bom.obj", "the open strips the byte-order mark before the reader sees the text"},
        {"untextured.obj", "untextured.obj", "a material library that does not exist: plain white 512x512"},
        {"textured", "textured/model.obj", "the picture found: its size is the picture's"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + ": " + c.what);
        InfoFolder folder;
        // Stops the test before anything is copied if the temporary folder could not be made.
        ASSERT_FALSE(folder.path().empty());
        folder.add(c.fixture);
        const fs::path model = folder.path() / c.file;
        // The program runs inside the model's folder and gets the bare file name, while the
        // expected JSON holds the full path, so this also checks that the relative name is
        // resolved.
        const CliResult result = runCli({"info", "--json", "--full", model.filename().string()},
                                        model.parent_path().string());
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        // The stem chooses the expected file: usemtl.obj is compared with usemtl.json, and
        // textured/model.obj with model.json.
        const std::string expected = readFile(kInfoData / "expected" / (model.stem().string() + ".json"));
        // The slash after the placeholder is replaced too, by the platform's own separator, and
        // the path goes through jsonText because it stands inside a JSON string.
        EXPECT_EQ(result.out, replaceAll(expected, "@DIR@/", jsonText(model.parent_path().string() +
                                                                      char(fs::path::preferred_separator))));
    }
}

// The same model is written with LF, CR LF and CR line ends under one file name, so the three
// outputs can be compared whole, paths included.
TEST(CliInfo, LineEndsDoNotChangeWhatTheReaderBuilds) {
    const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nf 1 2 3\n\ng b\nf 3 2 1\n";
    InfoFolder folder;
    std::string reference;
    for (const std::string lineEnd : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(lineEnd));
        const fs::path model = folder.path() / "model.obj";
        // Binary mode keeps the line ends exactly as built, and the unnamed stream closes at the
        // end of the statement, so the file is complete before the program reads it.
        std::ofstream(model, std::ios::binary) << replaceAll(text, "\n", lineEnd);
        const CliResult result = runCli({"info", "--json", "--full", model.string()});
        EXPECT_EQ(result.status, 0) << result.err;
        // The first round, with "\n", sets the reference that the later rounds are held to.
        if (reference.empty()) reference = result.out;
        EXPECT_EQ(result.out, reference);
    }
    // Group b comes after the blank line, near the end of the text; finding it shows that the
    // reference covers the text to its last group, not just three equally short results.
    EXPECT_NE(reference.find("\"name\": \"b\""), std::string::npos);
}

// An empty message marks a case that must succeed rather than fail.
struct ErrorCase {
    const char* fixture;
    std::vector<std::string> options;
    std::string message;  // after "@DIR@/<fixture>:"
};

TEST(CliInfo, ReaderErrorsAreFileLineMessageWithStatusOne) {
    const std::vector<ErrorCase> cases = {
        {"q_first.obj", {}, "2: q-line without preceding t-line."},
        {"unsupported.obj", {}, "3: Unsupported Command 'L'"},  // the empty line counts: CR LF pairs once
        {"comma.obj", {}, "1: '1,5' is not a valid floating-point constant."},
        {"comma.obj", {"--mode", "3"}, ""},  // the conversion rewrites the number, so the reader accepts it
        {"strip_face.obj", {"--json"},
         "3: PolygonComplete may only be called for Facegroups with Mode=objfgmmPolygons. (model/mesh.cpp, line "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        InfoFolder folder;
        const fs::path model = folder.add(c.fixture);
        std::vector<std::string> args = {"info"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The file goes last, after the options of the case, if there are any.
        args.push_back(model.string());
        const CliResult result = runCli(args);
        // The success case checks that both vertices were read, then skips the error checks below.
        if (c.message.empty()) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_NE(result.out.find("positions:        2\n"), std::string::npos) << result.out;
            continue;
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        const std::string prefix = model.string() + ":" + c.message;
        // Only the start is compared, because the strip_face message goes on with a source line
        // number that may change when that source is edited.
        EXPECT_EQ(result.err.substr(0, prefix.size()), prefix) << result.err;
        EXPECT_EQ(result.err.back(), '\n');
    }
}

// Compares the complete plain text for the textured model, including the alignment of the values
// and the unnamed group, which is shown as "".
TEST(CliInfo, PlainTextSummarisesTheSameFacts) {
    InfoFolder folder;
    const fs::path model = folder.add("textured") / "model.obj";
    const CliResult result = runCli({"info", "model.obj"}, model.parent_path().string());
    ASSERT_EQ(result.status, 0) << result.err;
    // The separator is added here because parent_path() ends without one.
    const std::string dir = model.parent_path().string() + char(fs::path::preferred_separator);
    EXPECT_EQ(result.out,
              "file:             " + dir + "model.obj\n"
              "lines:            8\n"
              "material library: " + dir + "lib.mtl\n"
              "texture:          " + dir + "tex.png\n"
              "texture size:     3x2\n"
              "positions:        3\n"
              "texcoords:        3\n"
              "normals:          3\n"
              "groups:           1\n"
              "  \"\" polygons: 1 polygons, 3 corners, 0 pending\n"
              "bounds:           (0, 0, 0) to (1, 1, 0)\n");
}

// Runs the same file with and without --full and derives the brief text from the full one, so no
// separate expected file is needed.
TEST(CliInfo, JsonWithoutFullLeavesOutTheListsOnly) {
    InfoFolder folder;
    const fs::path model = folder.add("same_name.obj");
    const CliResult brief = runCli({"info", "--json", model.string()});
    const CliResult full = runCli({"info", "--json", "--full", model.string()});
    ASSERT_EQ(brief.status, 0) << brief.err;
    ASSERT_EQ(full.status, 0) << full.err;
    // Dropping the --full lines and fields from the full output gives the brief one.
    const std::regex fullOnly(R"re(,\n +"(vertex_indices|normal_indices|texcoord_indices|polygon_sizes|position_list|texcoord_list|normal_list)": \[[^\n]*\])re");
    // The pattern starts at the comma and line break before a field, so removing a match takes the
    // whole field and leaves the one before it without a stray comma.
    EXPECT_EQ(std::regex_replace(full.out, fullOnly, ""), brief.out);
    // Checks the brief output by itself, since the equality above would also hold if both runs
    // printed a list that the pattern does not cover.
    EXPECT_EQ(brief.out.find("_list"), std::string::npos);
}

// Tells wrong arguments, with status 2, from a file that cannot be opened, with status 1; neither
// may print to standard output.
TEST(CliInfo, UsageAndFileErrors) {
    InfoFolder folder;
    const fs::path model = folder.add("same_name.obj");
    struct Case {
        std::vector<std::string> args;
        int status;
        // Holds only the beginning of standard error, so the usage details and the system's reason
        // for a failed open need not be spelled out.
        std::string errStart;
    };
    const std::vector<Case> cases = {
        {{"info"}, 2, "vorlan-cli info: info takes exactly one FILE\nusage: vorlan-cli info "},
        {{"info", model.string(), model.string()}, 2, "vorlan-cli info: info takes exactly one FILE"},
        {{"info", "--mode", "8", model.string()}, 2, "vorlan-cli info: mode must be a number from 0 to 7"},
        {{"info", "--full", model.string()}, 2, "vorlan-cli info: --full needs --json"},
        {{"info", "--jsn", model.string()}, 2, "vorlan-cli info: unknown option '--jsn' (did you mean '--json'?)"},
        {{"info", (folder.path() / "none.obj").string()}, 1,
         "Cannot open file \"" + (folder.path() / "none.obj").string() + "\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult result = runCli(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.substr(0, c.errStart.size()), c.errStart) << result.err;
    }
}

}  // namespace
}  // namespace vorlan::test
