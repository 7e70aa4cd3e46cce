// vorlan-cli modes and convert, run as a program: every mode against expected
// files byte for byte, the output forms, and the error paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "convert/path_rules.h"
#include "tests/support/system_words.h"
#include "tests/support/temp_folder.h"

namespace vorlan {
namespace {

using test::readBytes;

using test::runCli;

// Runs the command line program for its modes and convert commands and compares exit status,
// standard output, standard error and written files with fixed expectations. A fixture gives each
// test a temporary folder for outputs, while the inputs and the expected result of every mode come
// from the test data folder. Three statuses are told apart: 0 for success, 1 when a file cannot be
// read or written, and 2 when the arguments themselves are wrong.
const std::string kData = std::string(VORLAN_TEST_DATA) + "/convert/";

// Gives each test its own folder: path() names a file inside it and expected() loads the reference
// bytes for one mode, so expected(4) reads expected/model.mode4.obj.
class ConvertCli : public testing::Test {
protected:
    std::string path(const std::string& name) const { return m_files / name; }
    std::string expected(int mode) const { return readBytes(kData + "expected/model.mode" + std::to_string(mode) + ".obj"); }

    test::TempFolder m_files;
    // Initialised from m_files, so it must stay declared after it: members are constructed in
    // declaration order.
    const std::string m_folder = m_files.path();
};

// The whole listing is compared, so the tab after each number and the uneven spacing inside the
// captions count too.
TEST_F(ConvertCli, ModesListsTheCaptions) {
    const auto result = runCli({"modes"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "0\tNone\n"
              "1\tKELDRA 4.0 -> KELDRY 5.0\n"
              "2\tKELDRA 5.0.137-140-> KELDRY 5.0\n"
              "3\tKELDRA 5.0.144 -> KELDRY 5.0\n"
              "4\tKELDRY 5.0 -> Right-Hand coordinate\n"
              "5\tRight-Hand coordinate -> KELDRY 5.0\n"
              "6\tKELDRY 5.0 -> Left Hand coordinate\n"
              "7\tLeft Hand coordinate -> KELDRY 5.0\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(ConvertCli, EveryModeMatchesItsExpectedFile) {
    for (int mode = 0; mode < 8; ++mode) {
        SCOPED_TRACE(mode);
        const std::string want = expected(mode);
        // An empty reference would let a run that writes nothing pass the comparisons below, so
        // the test stops here instead.
        ASSERT_FALSE(want.empty());
        // The output name's extension is replaced by .obj.
        auto result = runCli({"convert", "--mode", std::to_string(mode), kData + "model.obj", "-o", path("out.txt")});
        EXPECT_EQ(result.status, 0) << result.err;
        // Joining the two streams checks in one step that both are empty: a successful conversion
        // to a file prints nothing.
        EXPECT_EQ(result.out + result.err, "");
        EXPECT_EQ(readBytes(path("out.obj")), want);
        // The name as typed must not be created beside out.obj.
        EXPECT_FALSE(std::filesystem::exists(path("out.txt")));
        // "-o -" writes the same bytes to standard output.
        result = runCli({"convert", "--mode=" + std::to_string(mode), kData + "model.obj", "-o", "-"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, want);
    }
    // Without --mode the mode is 0.
    const auto result = runCli({"convert", kData + "model.obj", "-o", path("plain")});
    EXPECT_EQ(result.status, 0);
    // The name "plain" has no extension to replace, so .obj is added to it.
    EXPECT_EQ(readBytes(path("plain.obj")), expected(0));
}

// Two runs share the folder out/: the first converts both inputs with mode 4, the second mixes a
// missing input with a good one under mode 6.
TEST_F(ConvertCli, SeveralInputsIntoAFolderAndRelativeNames) {
    const std::string source = readBytes(kData + "model.obj");
    std::ofstream(path("first.obj"), std::ios::binary) << source;
    std::ofstream(path("second.model.txt"), std::ios::binary) << source;
    std::filesystem::create_directory(path("out"));
    // Relative names are taken against the working folder.
    auto result = runCli({"convert", "--mode", "4", "first.obj", "second.model.txt", "-o", "out/"}, m_folder);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readBytes(path("out/first.obj")), expected(4));
    // Only the last extension gives way to .obj, so second.model.txt keeps its inner ".model".
    EXPECT_EQ(readBytes(path("out/second.model.obj")), expected(4));

    // An input that fails is reported; the others are still converted.
    result = runCli({"convert", "--mode", "6", "missing.obj", "first.obj", "-o", "out/"}, m_folder);
    // One failed input is enough for status 1, even though the other one was converted.
    EXPECT_EQ(result.status, 1);
    // The input was given as a relative name, yet the message holds the full path under the
    // working folder.
    EXPECT_EQ(result.err, "Cannot open file \"" + path("missing.obj") + "\". " + test::openFailureWords(path("missing.obj")) + "\n");
    // The first run left mode 4's result under this name, so the check also covers overwriting it
    // after the earlier input failed.
    EXPECT_EQ(readBytes(path("out/first.obj")), expected(6));
    EXPECT_FALSE(std::filesystem::exists(path("out/missing.obj")));
}

TEST_F(ConvertCli, ReplacesAnExistingOutputFile) {
    std::ofstream(path("model.obj"), std::ios::binary) << "old\r\n";
    const auto result = runCli({"convert", "--mode", "1", kData + "model.obj", "-o", path("model.obj")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readBytes(path("model.obj")), expected(1));
    // Counts the entries of the folder: exactly one means that replacing the file left no second
    // file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), std::filesystem::directory_iterator()), 1);
}

TEST_F(ConvertCli, ErrorsOfTheWorkExitWithOne) {
    // The last case passes "dir" as the output; with .obj added it becomes this folder's name,
    // which cannot be created as a file.
    std::filesystem::create_directory(path("dir.obj"));
    // Holds the arguments of one run and the complete text expected on standard error, which is
    // compared in full and not by its start.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } const cases[] = {
        {{"convert", path("missing.obj"), "-o", path("x")},
         "Cannot open file \"" + path("missing.obj") + "\". " + test::openFailureWords(path("missing.obj")) + "\n"},
        {{"convert", m_folder, "-o", path("x")}, "Cannot open file \"" + m_folder + "\". " + test::openFailureWords(m_folder) + "\n"},
        {{"convert", kData + "model.obj", "-o", path("no/such/out.obj")},
         "Cannot create file \"" + fullPathOrName(path("no/such/out.obj")) + "\". " +
             test::createFailureWords(path("no/such/out.obj")) + "\n"},
        {{"convert", kData + "model.obj", "-o", path("dir")}, "Cannot create file \"" + path("dir.obj") + "\". Is a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto result = runCli(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
    // The first two cases ask for output "x", that is x.obj; neither could read its input, so no
    // output may appear.
    EXPECT_FALSE(std::filesystem::exists(path("x.obj")));
}

// Each case breaks one rule of the command line, and all must end with status 2, a message that
// names the mistake, and the usage text after it.
TEST_F(ConvertCli, UsageErrorsExitWithTwo) {
    const std::string input = kData + "model.obj";
    struct Case {
        std::vector<std::string> args;
        std::string message;  // the first line on standard error
    } const cases[] = {
        {{"convert", "--mode", "8", input, "-o", "-"}, "vorlan-cli convert: mode must be a number from 0 to 7, not '8'"},
        {{"convert", "--mode", "-1", input, "-o", "-"}, "vorlan-cli convert: mode must be a number from 0 to 7, not '-1'"},
        {{"convert", "--mode", "one", input, "-o", "-"}, "vorlan-cli convert: mode must be a number from 0 to 7, not 'one'"},
        {{"convert", "--mdoe", "1", input, "-o", "-"}, "vorlan-cli convert: unknown option '--mdoe' (did you mean '--mode'?)"},
        {{"convert", input}, "vorlan-cli convert: missing -o OUTPUT"},
        {{"convert", "-o", "-"}, "vorlan-cli convert: missing INPUT"},
        {{"convert", input, "-o"}, "vorlan-cli convert: option '-o' needs a value"},
        {{"convert", input, input, "-o", path("x.obj")},
         "vorlan-cli convert: several inputs need -o DIR/ (a folder name ending in '/')"},
        {{"modes", "extra"}, "vorlan-cli modes: unexpected argument 'extra'"},
        {{"covnert", input}, "vorlan-cli: unknown command 'covnert' (did you mean 'convert'?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto result = runCli(c.args);
        EXPECT_EQ(result.status, 2);
        // Cuts the text at the first line end; without one, find returns npos and substr keeps the
        // whole text.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.message);
        EXPECT_NE(result.err.find("usage: vorlan-cli"), std::string::npos);
        // Several cases write to "-", so this also shows that no converted data is printed before
        // the arguments are rejected.
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
}  // namespace vorlan
